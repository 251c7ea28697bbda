#pragma once
// The web view: what the app sets up on it (settings, page scripts, resource filters, event
// handlers) and what a page does in it, played by the scenario: documents loading, resource
// requests, web messages, new-window and close requests. It has no page of its own: a document is
// its address, the answer the app gave for it, and the app's page scripts, counted.
#include <string>
#include <utility>
#include <vector>

#include "stand_in/event_list.hpp"
#include "base/reply.hpp"
#include "stand_in/object.hpp"
#include "stand_in/settings.hpp"

namespace lv::stand_in {

class Player;

class WebView final : public Object<ICoreWebView2> {
 public:
  explicit WebView(Player& player) : player_(player), settings_(make<Settings>()) {}

  // What a page does. Each logs what it did and how the app answered.
  void navigate(const std::wstring& uri);
  void request(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
  void post_message(const std::wstring& source, const std::wstring& json);
  void request_new_window(const std::wstring& uri);
  void request_close();
  const std::wstring& source() const { return source_; }
  // A process of the runtime fails: the app hears of it. Once the browser process has exited the
  // view is dead: it shows nothing more and any call but the controller's Close is a fault.
  void fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  bool browser_gone() const { return browser_gone_; }

  // The controller closed: the view answers nothing more and lets go of the app's handlers.
  void close();
  Json settings_snapshot() const { return settings_->snapshot(); }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;

#define LV_EVENT(Name, Handler, list)                                                              \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override { \
    if (HRESULT refused = admit("add_" #Name); FAILED(refused)) return refused;                    \
    return list.add(handler, token);                                                               \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {                 \
    if (HRESULT refused = admit("remove_" #Name); FAILED(refused)) return refused;                 \
    return list.remove(token);                                                                     \
  }
  LV_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, resource_requested_)
  LV_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, message_received_)
  LV_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler, content_loading_)
  LV_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_window_requested_)
  LV_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler, close_requested_)
  LV_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, process_failed_)
#undef LV_EVENT

 private:
  struct Filter {
    std::wstring uri;  // with '*' for any run of characters
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  };

  // admit_call for a method of this object.
  HRESULT admit(const char* method, Json details = Json::object()) const;
  bool filtered(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const;
  bool scripts_run() const { return settings_->on("IsScriptEnabled"); }

  Player& player_;
  ComPtr<Settings> settings_;
  bool closed_ = false;
  bool browser_gone_ = false;
  std::wstring source_;  // the document shown; empty before the first
  UINT64 navigations_ = 0;
  // The app's page scripts: how many it added, and how many of them the runtime has put in
  // place. A script is in place only some turns of the message loop after it was added (when its
  // completion handler runs), later than a navigation asked for at once: the real runtime applies
  // them asynchronously, and a document created before then runs without them.
  std::size_t scripts_added_ = 0;
  std::size_t scripts_in_place_ = 0;
  std::vector<Filter> filters_;
  EventList<ICoreWebView2WebResourceRequestedEventHandler> resource_requested_;
  EventList<ICoreWebView2WebMessageReceivedEventHandler> message_received_;
  EventList<ICoreWebView2ContentLoadingEventHandler> content_loading_;
  EventList<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested_;
  EventList<ICoreWebView2WindowCloseRequestedEventHandler> close_requested_;
  EventList<ICoreWebView2ProcessFailedEventHandler> process_failed_;
};

}  // namespace lv::stand_in
