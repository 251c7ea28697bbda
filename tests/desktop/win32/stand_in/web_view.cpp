/*
 * Plays a web view whose pages exist only as log lines and raised events. Calls from the app pass
 * through admit, which logs them and refuses them once the view is closed or its browser process
 * is gone; work that completes later is posted to the player and runs from the message loop. The
 * page's side (navigate, request, post_message and the rest) raises events to the app's handlers
 * and logs the outcome. Both sides share the closed and browser-gone flags, the current source,
 * the filters and the script counts.
 */
#include "stand_in/web_view.hpp"

#include "stand_in/call_log.hpp"
#include "stand_in/event_args.hpp"
#include "stand_in/player.hpp"
#include "stand_in/web_resources.hpp"

namespace lv::stand_in {

namespace {

// A resource filter's pattern: '*' stands for any run of characters, everything else for itself.
bool wildcard_match(std::wstring_view pattern, std::wstring_view text) {
  // An empty pattern matches only empty text, so the whole text must be covered, not just a
  // prefix.
  if (pattern.empty()) return text.empty();
  if (pattern.front() == L'*') {
    // Tries each length for the '*', from nothing up to the whole rest; the <= lets a trailing '*'
    // take everything. For "a*c" on "abc", skip 0 compares "c" with "bc" and fails, then skip 1
    // compares "c" with "c" and matches.
    for (std::size_t skip = 0; skip <= text.size(); ++skip)
      if (wildcard_match(pattern.substr(1), text.substr(skip))) return true;
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && wildcard_match(pattern.substr(1), text.substr(1));
}

}  // namespace

HRESULT WebView::admit(const char* method, Json details) const {
  // The fault has to be in the details before admit_call receives them. For a closed view the
  // verdict is left to admit_call, which is told of closed_.
  if (browser_gone_ && !closed_) details["fault"] = "called after the browser process exited";
  const HRESULT admitted = admit_call(std::string("WebView.") + method, closed_, std::move(details));
  // A refusal by admit_call keeps its own code; a call it admits is still turned into a failure
  // when the browser process is gone.
  return SUCCEEDED(admitted) && browser_gone_ ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : admitted;
}

void WebView::close() {
  // Set before the lists are emptied, so a call that arrives while handlers are being let go
  // already finds the view closed. Posted tasks may still hold the view after this; navigate then
  // returns at its first check.
  closed_ = true;
  resource_requested_ = {};
  message_received_ = {};
  content_loading_ = {};
  new_window_requested_ = {};
  close_requested_ = {};
  process_failed_ = {};
}

void WebView::fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (closed_ || browser_gone_) return;
  log_line({{"event", "ProcessFailed"}, {"kind", static_cast<int>(kind)}, {"handlers", !process_failed_.empty()}});
  process_failed_.raise(this, make<ProcessFailedArgs>(kind).get());
  // Set only after the handlers have run, so calls they make on the view during this event are not
  // yet refused. The other kinds of failure leave the view usable.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) browser_gone_ = true;
}

bool WebView::filtered(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const {
  for (const Filter& filter : filters_) {
    if ((filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
        wildcard_match(filter.uri, uri))
      return true;
  }
  return false;
}

void WebView::navigate(const std::wstring& uri) {
  if (closed_ || browser_gone_) return;
  ++navigations_;
  // Comes before source_ changes: a handler that asks for the source while answering this request
  // still gets the previous document, while a ContentLoading handler gets the new one.
  request(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  source_ = uri;
  log_line({{"event", "ContentLoading"}, {"uri", utf8(uri)}});
  content_loading_.raise(this, make<ContentLoadingArgs>(navigations_).get());
  // The app's page scripts run in the new document before its own, if scripts run at all.
  log_line({{"event", "DocumentCreated"},
            {"uri", utf8(uri)},
            {"document_serial", player_.documents_created() + 1},
            {"page_scripts_run", scripts_run() ? scripts_in_place_ : 0},
            {"page_scripts_not_yet_in_place", scripts_added_ - scripts_in_place_}});
  // Told last, after the log line above, which is why that line adds 1 to the count to get this
  // document's serial.
  player_.document_created();
}

void WebView::request(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (closed_) return;
  Json line = {{"event", "WebResourceRequested"}, {"uri", utf8(uri)}, {"context", context_name(context)}};
  if (!filtered(uri, context)) {
    line["answered_by"] = "network";
    log_line(line);
    return;
  }
  // The handlers set their answer on args during raise, so it can be read right after. The line is
  // logged only then, and so follows the line that put_Response logs.
  const auto args = make<ResourceRequestedArgs>(uri, context);
  resource_requested_.raise(this, args.get());
  if (args->response()) {
    line["answered_by"] = "app";
    line["response"] = describe_response(args->response().get());
  } else {
    line["answered_by"] = "network";  // the filter matched, but no handler answered
  }
  log_line(line);
}

void WebView::post_message(const std::wstring& source, const std::wstring& json) {
  if (closed_ || browser_gone_) return;
  Json line = {{"event", "WebMessageReceived"}, {"source", utf8(source)}, {"json", utf8(json)}};
  // The page's chrome.webview.postMessage exists only where scripts run and web messages are on.
  if (!scripts_run() || !settings_->on("IsWebMessageEnabled")) {
    line["dropped"] = "scripts or web messages are off";
    log_line(line);
    return;
  }
  // Logged before the handlers run, so that whatever the app calls in answer appears after the
  // message in the log.
  log_line(line);
  message_received_.raise(this, make<WebMessageArgs>(source, json).get());
}

void WebView::request_new_window(const std::wstring& uri) {
  if (closed_) return;
  const auto args = make<NewWindowArgs>(uri);
  new_window_requested_.raise(this, args.get());
  // Neither handled nor given a view of the app's: the runtime opens a window of its own.
  log_line({{"event", "NewWindowRequested"},
            {"uri", utf8(uri)},
            {"handled", args->handled()},
            {"new_window_given", args->new_window_given()},
            {"window_opened", !args->handled() && !args->new_window_given()}});
}

void WebView::request_close() {
  if (closed_) return;
  log_line({{"event", "WindowCloseRequested"}, {"handlers", !close_requested_.empty()}});
  close_requested_.raise(this, nullptr);
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
  if (HRESULT refused = admit("get_Settings"); FAILED(refused)) return refused;
  return hand_out(settings_, settings);
}

HRESULT WebView::get_Source(LPWSTR* uri) {
  if (closed_) return admit("get_Source");  // read often: logged only when it is a fault
  // Until the first navigation has run source_ is empty, and the app is told "about:blank".
  return hand_out_text(source_.empty() ? L"about:blank" : source_, uri);
}

HRESULT WebView::Navigate(LPCWSTR uri) {
  if (uri == nullptr) return E_INVALIDARG;
  if (HRESULT refused = admit("Navigate", {{"uri", utf8(uri)}}); FAILED(refused)) return refused;
  // Returns before the navigation starts. The task holds a reference to the view and its own copy
  // of the address, since the caller's string need not outlive this call.
  player_.post([self = ComPtr<WebView>::share(this), target = std::wstring(uri)] { self->navigate(target); });
  return S_OK;
}

HRESULT WebView::Reload() {
  if (HRESULT refused = admit("Reload", {{"uri", utf8(source_)}}); FAILED(refused)) return refused;
  // The page's process starts again with the document shown, as a new document.
  player_.post([self = ComPtr<WebView>::share(this), target = source_] { self->navigate(target); });
  return S_OK;
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(LPCWSTR script,
                                                     ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) {
  if (script == nullptr) return E_INVALIDARG;
  if (HRESULT refused = admit("AddScriptToExecuteOnDocumentCreated", {{"script", utf8(script)}}); FAILED(refused))
    return refused;
  // The id is the count after adding, so the first script gets "1". scripts_added_ rises at once
  // and scripts_in_place_ only later; navigate logs the difference.
  const std::wstring id = std::to_wstring(++scripts_added_);
  const auto in_place = [self = ComPtr<WebView>::share(this), id,
                         done = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(done)] {
    // Counted before the handler is invoked, so a document created as a result of the completion
    // has this script in place.
    ++self->scripts_in_place_;
    if (done) done->Invoke(S_OK, id.c_str());
  };
  // Posted twice on purpose: if the app adds a script and at once calls Navigate, the first task
  // only queues in_place behind that navigation, whose document is then logged with 0 scripts run
  // and 1 not yet in place.
  player_.post([&player = player_, in_place] { player.post(in_place); });
  return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) {
  if (script == nullptr) return E_INVALIDARG;
  if (HRESULT refused = admit("ExecuteScript", {{"script", utf8(script)}}); FAILED(refused)) return refused;
  // The script is only logged, not run; a handler gets success and the JSON result "null" from a
  // later turn of the loop.
  if (done != nullptr)
    player_.post([done = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::share(done)] { done->Invoke(S_OK, L"null"); });
  return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR json) {
  if (json == nullptr) return E_INVALIDARG;
  Json details = {{"json", utf8(json)}, {"document", utf8(source_)}, {"document_serial", player_.documents_created()}};
  // The real runtime refuses a message that is not JSON.
  const bool is_json = Json::accept(utf8(json));
  // Noted before admit so that the fault is logged with the call. The E_INVALIDARG comes after
  // admit, so a view that refuses calls answers with its own refusal first.
  if (!is_json) details["fault"] = "a web message that is not JSON";
  if (HRESULT refused = admit("PostWebMessageAsJson", std::move(details)); FAILED(refused)) return refused;
  if (!is_json) return E_INVALIDARG;
  // Reached only by admitted, valid messages; a refused one does not count towards the replies a
  // scenario waits for.
  player_.message_posted();
  return S_OK;
}

HRESULT WebView::PostWebMessageAsString(LPCWSTR text) {
  if (text == nullptr) return E_INVALIDARG;
  if (HRESULT refused = admit("PostWebMessageAsString", {{"text", utf8(text)}, {"document", utf8(source_)}});
      FAILED(refused))
    return refused;
  player_.message_posted();
  return S_OK;
}

HRESULT WebView::OpenDevToolsWindow() { return admit("OpenDevToolsWindow"); }

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (uri == nullptr) return E_INVALIDARG;
  if (HRESULT refused = admit("AddWebResourceRequestedFilter", {{"uri", utf8(uri)}, {"context", context_name(context)}});
      FAILED(refused))
    return refused;
  // Duplicates are kept as separate entries, which changes nothing for filtered, as one match is
  // enough.
  filters_.push_back({uri, context});
  return S_OK;
}

HRESULT WebView::RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (uri == nullptr) return E_INVALIDARG;
  if (HRESULT refused = admit("RemoveWebResourceRequestedFilter", {{"uri", utf8(uri)}, {"context", context_name(context)}});
      FAILED(refused))
    return refused;
  // Compares the pattern as plain text, without expanding '*', and needs the same context. Every
  // equal entry goes at once, and finding none is still a success.
  std::erase_if(filters_, [&](const Filter& filter) { return filter.uri == uri && filter.context == context; });
  return S_OK;
}

}  // namespace lv::stand_in
