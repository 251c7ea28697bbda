// The WebView2 engine: one WebView2 controller on the system's runtime in the Win32 window part,
// the app's assets answered for its own http origin, the IPC over web messages, the keyboard
// handed to the page whenever the window gets it, the page brought back when the runtime's
// processes fail (within the bound of browser_recovery.hpp), and the end of the session taken as
// a close.
#include <windows.h>
#include <shlwapi.h>

#include <atomic>
#include <iostream>
#include <memory>

#include "WebView2.h"
#include "base/text.hpp"
#include "platform/log.hpp"
#include "platform/win32/utf16.hpp"
#include "platform/win32/win32.hpp"
#include "webview/asset_response.hpp"
#include "webview/browser_recovery.hpp"
#include "webview/document_tracker.hpp"
#include "webview/drop_events.hpp"
#include "webview/engine.hpp"
#include "webview/page_scripts.hpp"
#include "webview/router.hpp"
#include "webview/web_message.hpp"
#include "webview/webview2/com.hpp"
#include "webview/webview2/webview2_window.hpp"
#include "webview/webview2/webview2_drops.hpp"
#include "webview/webview2/webview2_loader.hpp"

namespace lv::webview {

namespace {

using platform::win32::to_utf16;
using platform::win32::to_utf8_lossy;
using webview2::ComPtr;
using platform::win32::CoTaskMemText;
using webview2::Handler;
using platform::win32::hresult_text;

constexpr UINT run_task_message = WM_APP + 1;

using Task = std::function<void()>;

// A message-only window of the main thread that runs tasks posted from any thread. Posted
// messages reach it even inside the system's modal loops (a window being dragged).
std::atomic<HWND> task_window{nullptr};

LRESULT CALLBACK run_tasks(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != run_task_message) return ::DefWindowProcW(window, message, wparam, lparam);
  std::unique_ptr<Task> task(reinterpret_cast<Task*>(lparam));
  (*task)();
  return 0;
}

// The program's own window classes are named after the product.
std::wstring class_name(const AppIdentity& identity, std::string_view role) {
  return to_utf16(identity.product_name + std::string(role));
}

class TaskWindow {
 public:
  Result<void> open(const std::wstring& class_name) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = run_tasks;
    type.hInstance = ::GetModuleHandleW(nullptr);
    type.lpszClassName = class_name.c_str();
    if (auto registered = platform::win32::register_window_class(type); !registered)
      return fail("cannot register the task window: " + registered.error().text);
    HWND window = ::CreateWindowExW(0, class_name.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
    if (window == nullptr) return fail("cannot create the task window: " + platform::win32::last_error().error().text);
    task_window = window;
    return {};
  }
  ~TaskWindow() {
    HWND window = task_window.exchange(nullptr);
    if (window == nullptr) return;
    // Tasks still queued are dropped: there is no loop left to run them.
    MSG message;
    while (::PeekMessageW(&message, window, run_task_message, run_task_message, PM_REMOVE) != 0)
      delete reinterpret_cast<Task*>(message.lParam);
    ::DestroyWindow(window);
  }
};

class WebView2Engine final : public WebViewControl {
 public:
  explicit WebView2Engine(const EngineRun& run)
      : run_(run),
        origin_(run.origins.app),
        window_(run.config.window, class_name(run.config.identity, "MainWindow"),
                {.resized = [this](RECT client) { fit(client); },
                 .moved = [this] { moved(); },
                 .focused = [this] { focus_page(); },
                 .destroyed = [this] { destroyed(); },
                 .session_ending = [this] { session_ending(); }}),
        documents_(run.config.window.label) {}

  // Starts the environment; everything else follows from its completion on the message loop.
  Result<void> start();
  // Why the app stopped, if it failed.
  const std::optional<Error>& failure() const { return failure_; }
  EngineEnd end() const { return end_; }

  // WebViewControl
  void toggle_devtools() override {
    if (!view_) return;
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view_->get_Settings(settings.put()))) settings->put_AreDevToolsEnabled(TRUE);
    view_->OpenDevToolsWindow();
  }
  void run_script(const std::string& script) override {
    if (view_) view_->ExecuteScript(to_utf16(script).c_str(), nullptr);
  }

 private:
  HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment);
  HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
  HRESULT on_resource(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT on_content_loading();
  HRESULT on_script_added(HRESULT result);
  HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  void configure();
  void load_start_page();
  void stop(Error error);
  // How the page comes back after a failure: a new browser, or the same view loaded again.
  enum class Remedy { restart_browser, reload };
  void failed(std::string_view cause, Remedy remedy);
  void restart_browser();
  void give_up(std::string_view cause);
  // The keyboard goes to the page, to the element that had it last, if the window is active.
  void focus_page() {
    // MoveFocus fails now and then while the web view is busy (being made, its browser
    // restarting); the next activation asks again, so a failure is not worth more.
    if (controller_ && window_.active()) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }
  void fit(RECT client) {
    if (controller_) controller_->put_Bounds(client);
  }
  void moved() {
    if (controller_) controller_->NotifyParentWindowPositionChanged();
  }
  // The system ends the process once the window has answered: the stores are written before that,
  // and then the app ends as on a close, for as long as the system lets it.
  void session_ending() {
    log::write("engine: the session ends: the app ends as on a close");
    run_.session_ending();
    window_.close();
  }
  void destroyed() {
    if (controller_) controller_->Close();
    controller_.reset();
    view_.reset();
    ::PostQuitMessage(0);
  }

  const EngineRun& run_;
  std::string origin_;
  webview2::MainWindow window_;
  std::unique_ptr<Router> router_;
  DocumentTracker documents_;
  std::optional<Error> failure_;
  EngineEnd end_ = EngineEnd::closed;
  RecoveryBound recoveries_;
  bool restarting_ = false;  // a new browser is being made and its start page is not yet shown
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  std::size_t scripts_pending_ = 0;  // page scripts the runtime has not yet put in place
};

void WebView2Engine::stop(Error error) {
  // A browser made anew that fails to come up is one more failure of the browser.
  if (restarting_) {
    failed("the browser could not be started again: " + error.text, Remedy::restart_browser);
    return;
  }
  if (!failure_) failure_ = std::move(error);
  if (window_.handle() != nullptr)
    window_.close();  // ends the loop through WM_DESTROY
  else
    ::PostQuitMessage(0);
}

Result<void> WebView2Engine::start() {
  auto done = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>::make(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [this](HRESULT result, ICoreWebView2Environment* environment) { return on_environment(result, environment); });
  return webview2::create_environment(run_.data_dir, done.get());
}

HRESULT WebView2Engine::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || environment == nullptr) {
    stop(Error{"no usable WebView2 runtime: " + hresult_text(FAILED(result) ? result : E_POINTER)});
    return S_OK;
  }
  environment_ = ComPtr<ICoreWebView2Environment>::share(environment);
  CoTaskMemText version;
  if (SUCCEEDED(environment_->get_BrowserVersionString(version.put())))
    log::write("engine WebView2 runtime " + to_utf8_lossy(version.view()));
  // The window appears only once there is a runtime to fill it; a new browser fills it again.
  if (window_.handle() == nullptr) {
    if (auto opened = window_.open(); !opened) {
      stop(std::move(opened.error()));
      return S_OK;
    }
    run_.instance.answer([this] { return window_.present(); });
  }
  auto done = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>::make(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [this](HRESULT created, ICoreWebView2Controller* controller) { return on_controller(created, controller); });
  if (const HRESULT asked = environment_->CreateCoreWebView2Controller(window_.handle(), done.get()); FAILED(asked))
    stop(Error{"cannot create the web view: " + hresult_text(asked)});
  return S_OK;
}

HRESULT WebView2Engine::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || controller == nullptr) {
    stop(Error{"cannot create the web view: " + hresult_text(FAILED(result) ? result : E_POINTER)});
    return S_OK;
  }
  if (window_.handle() == nullptr) return S_OK;  // the window was closed while the web view was made
  controller_ = ComPtr<ICoreWebView2Controller>::share(controller);
  if (FAILED(controller_->get_CoreWebView2(view_.put())) || !view_) {
    stop(Error{"the web view has no page"});
    return S_OK;
  }
  configure();
  if (!view_) return S_OK;  // stopped
  fit(window_.client_rect());
  focus_page();
  if (scripts_pending_ == 0) load_start_page();
  return S_OK;
}

void WebView2Engine::load_start_page() {
  const std::wstring start = to_utf16(start_address(run_));
  if (const HRESULT navigated = view_->Navigate(start.c_str()); FAILED(navigated))
    stop(Error{"cannot load the start page: " + hresult_text(navigated)});
}

HRESULT WebView2Engine::on_script_added(HRESULT result) {
  if (!view_) return S_OK;  // the window went meanwhile
  if (FAILED(result)) {
    stop(Error{"cannot add the page scripts: " + hresult_text(result)});
    return S_OK;
  }
  if (--scripts_pending_ == 0) load_start_page();
  return S_OK;
}

void WebView2Engine::configure() {
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(settings.put()))) {
    settings->put_IsScriptEnabled(TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(TRUE);
    settings->put_AreDevToolsEnabled(FALSE);
  }
  // Files dropped on the window reach the page, whose drop script cancels the runtime's own
  // handling and reports them (drop_events.hpp).
  if (auto dropping = controller_.as<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4))
    dropping->put_AllowExternalDrop(TRUE);

  // A new browser gets the same settings, page scripts, filter and handlers; the router and its
  // plugins stay as they are.
  if (!router_) router_ = run_.make_router(window_, *this);
  // The runtime puts page scripts in place asynchronously: the start page is loaded once all of
  // them are (on_script_added), or its document could lack the IPC script.
  std::vector<std::string> scripts = page_scripts(run_.config.ipc, web_message_post("window.chrome.webview"), *router_);
  scripts.push_back(drop_page_script(webview2::drop_post_function()));
  scripts_pending_ = scripts.size();
  for (const std::string& script : scripts) {
    auto added = Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>::make(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
        [this](HRESULT result, LPCWSTR) { return on_script_added(result); });
    if (const HRESULT asked = view_->AddScriptToExecuteOnDocumentCreated(to_utf16(script).c_str(), added.get());
        FAILED(asked)) {
      stop(Error{"cannot add the page scripts: " + hresult_text(asked)});  // closes the window
      return;
    }
  }

  EventRegistrationToken token{};
  const std::wstring filter = to_utf16(origin_ + "/*");
  view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  view_->add_WebResourceRequested(
      Handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>::make(
          IID_ICoreWebView2WebResourceRequestedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return on_resource(args); })
          .get(),
      &token);
  view_->add_WebMessageReceived(
      Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>::make(
          IID_ICoreWebView2WebMessageReceivedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) { return on_message(args); })
          .get(),
      &token);
  // A new document replaces the one shown (not a navigation within it); calls of the old one go
  // unanswered.
  view_->add_ContentLoading(
      Handler<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>::make(
          IID_ICoreWebView2ContentLoadingEventHandler,
          [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) { return on_content_loading(); })
          .get(),
      &token);
  view_->add_ProcessFailed(
      Handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>::make(
          IID_ICoreWebView2ProcessFailedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) { return on_process_failed(args); })
          .get(),
      &token);
  // The app has one window: a page asking for another gets none.
  view_->add_NewWindowRequested(
      Handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>::make(
          IID_ICoreWebView2NewWindowRequestedEventHandler,
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) { return args->put_Handled(TRUE); })
          .get(),
      &token);
  // A page closing itself closes the window, which ends the app.
  view_->add_WindowCloseRequested(
      Handler<ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>::make(
          IID_ICoreWebView2WindowCloseRequestedEventHandler,
          [this](ICoreWebView2*, IUnknown*) {
            log::write("engine: the page closed the window");
            window_.close();
            return S_OK;
          })
          .get(),
      &token);
}

HRESULT WebView2Engine::on_resource(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  CoTaskMemText uri;
  if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(uri.put()))) return S_OK;
  const AssetResponse answer = asset_response(run_.config, origin_, to_utf8_lossy(uri.view()));

  std::string headers;
  for (const auto& [name, value] : answer.headers) headers += name + ": " + value + "\r\n";
  ComPtr<IStream> body = ComPtr<IStream>::adopt(::SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                                                     static_cast<UINT>(answer.body.size())));
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(environment_->CreateWebResourceResponse(body.get(), answer.status, to_utf16(answer.reason).c_str(),
                                                        to_utf16(headers).c_str(), response.put())))
    args->put_Response(response.get());
  return S_OK;
}

HRESULT WebView2Engine::on_content_loading() {
  CoTaskMemText source;
  if (FAILED(view_->get_Source(source.put()))) return S_OK;
  const std::string address = to_utf8_lossy(source.view());
  log::write("engine: document " + log::without_queries(address));
  if (const std::uint64_t left = documents_.committed(address); left != 0) run_.page_gone(left);
  restarting_ = false;
  return S_OK;
}

HRESULT WebView2Engine::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  std::string_view cause;
  Remedy remedy = Remedy::reload;
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // The web view went with the browser: only a new environment and controller bring it back.
      cause = "the browser process ended";
      remedy = Remedy::restart_browser;
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      cause = "the page's process ended";
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      cause = "the page stopped responding";
      break;
    default:
      // The processes of frames, the GPU and utilities: the runtime starts them again itself, and
      // the page lives on.
      return S_OK;
  }
  // The page is gone with its process: no reply to its calls reaches the page shown after it.
  const std::uint64_t left = documents_.lost();
  // The remedy closes or reloads the view whose event this is, or shows a modal message, and the
  // page's calls go with it: not from inside the runtime's own call.
  post_to_main_thread([this, cause, remedy, left] {
    if (left != 0) run_.page_gone(left);
    failed(cause, remedy);
  });
  return S_OK;
}

void WebView2Engine::failed(std::string_view cause, Remedy remedy) {
  // A page failing in a view that is already being replaced needs nothing more.
  if (remedy == Remedy::reload && !view_) return;
  if (const std::uint64_t left = documents_.lost(); left != 0) run_.page_gone(left);
  const std::string& product = run_.config.identity.product_name;
  if (!recoveries_.allow(RecoveryBound::Clock::now())) {
    give_up(cause);
    return;
  }
  const std::string_view action = remedy == Remedy::reload ? "reloading the page" : "starting the browser again";
  std::cerr << product << ": " << cause << "; " << action << std::endl;
  log::write("engine: " + std::string(cause) + "; " + std::string(action));
  if (remedy == Remedy::restart_browser) {
    restart_browser();
    return;
  }
  if (const HRESULT reloaded = view_->Reload(); FAILED(reloaded)) {
    failed("the page could not be reloaded: " + hresult_text(reloaded), Remedy::restart_browser);
    return;
  }
  focus_page();
}

void WebView2Engine::restart_browser() {
  restarting_ = true;
  if (controller_) controller_->Close();
  controller_.reset();
  view_.reset();
  environment_.reset();
  scripts_pending_ = 0;
  if (auto started = start(); !started) stop(std::move(started.error()));
}

void WebView2Engine::give_up(std::string_view cause) {
  restarting_ = false;
  end_ = EngineEnd::browser_lost;
  if (controller_) controller_->Close();
  controller_.reset();
  view_.reset();
  const std::string& product = run_.config.identity.product_name;
  const std::string text = browser_lost_text(product, cause, "update the WebView2 Runtime (Settings > Apps)");
  std::cerr << product << ": " << cause << " again; giving up" << std::endl;
  log::write("engine: " + std::string(cause) + " again; giving up");
  ::MessageBoxW(window_.handle(), to_utf16(text).c_str(), to_utf16(browser_lost_title(product)).c_str(),
                MB_OK | MB_ICONERROR);
  window_.close();  // ends the loop through WM_DESTROY
}

HRESULT WebView2Engine::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoTaskMemText source;
  CoTaskMemText json;
  if (FAILED(args->get_Source(source.put())) || FAILED(args->get_WebMessageAsJson(json.put()))) return S_OK;
  const std::string text = to_utf8_lossy(json.view());
  // The runtime names the document that sent the message.
  const DocumentTracker::Call call = documents_.receive(to_utf8_lossy(source.view()));
  if (const std::optional<DragMessage> drag = read_drag_message(text)) {
    if (documents_.may_deliver(call)) {
      const std::vector<std::string> paths =
          drag->phase == DragPhase::drop ? webview2::posted_file_paths(args) : std::vector<std::string>{};
      run_.emit_event(std::string(drag_event_name(drag->phase)), drag_payload(paths, drag->position));
    }
    return S_OK;
  }
  std::optional<WebMessage> message = read_web_message(text);
  if (!message) return S_OK;

  auto answer = [this, id = message->id, call](const Reply& reply) {
    if (!view_ || !documents_.may_deliver(call)) return;
    view_->PostWebMessageAsJson(to_utf16(web_message_reply(id, reply)).c_str());
  };
  if (!message->request) {
    answer(Reply(std::unexpect, message->request.error().text));
    return S_OK;
  }
  router_->route(message->request->command, std::move(message->request->args), call.caller, std::move(answer));
  return S_OK;
}

}  // namespace

void post_to_main_thread(std::function<void()> task) {
  auto owned = std::make_unique<Task>(std::move(task));
  HWND window = task_window.load();
  if (window != nullptr && ::PostMessageW(window, run_task_message, 0, reinterpret_cast<LPARAM>(owned.get())) != 0)
    owned.release();  // the task window owns it now
}

std::string app_origin(const AppIdentity& identity) { return "http://" + text::ascii_lower(identity.product_name) + ".localhost"; }

Result<EngineEnd> run_engine(const EngineRun& run) {
  if (const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(com))
    return fail("cannot start COM: " + hresult_text(com));
  const Result<EngineEnd> ran = [&run]() -> Result<EngineEnd> {
    TaskWindow tasks;
    if (auto opened = tasks.open(class_name(run.config.identity, "Tasks")); !opened)
      return std::unexpected(std::move(opened.error()));
    WebView2Engine engine(run);
    if (auto started = engine.start(); !started) return std::unexpected(std::move(started.error()));
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    if (engine.failure()) return std::unexpected(*engine.failure());
    return engine.end();
  }();
  ::CoUninitialize();  // every COM object of the app is released by now
  return ran;
}

}  // namespace lv::webview
