// The WebKitGTK engine: one web view in the GTK window part, the app's assets on a custom URI
// scheme, the IPC over script messages with replies, the start page loaded again when the web
// process dies (within the bound of browser_recovery.hpp), and the end of the session (SIGTERM,
// SIGHUP, SIGINT) taken as a close of the window.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

#include "base/cancellation.hpp"
#include "base/text.hpp"
#include "platform/log.hpp"
#include "webview/asset_response.hpp"
#include "webview/browser_recovery.hpp"
#include "webview/data_folder.hpp"
#include "webview/document_tracker.hpp"
#include "webview/drop_events.hpp"
#include "webview/engine.hpp"
#include "webview/gtk/gobject.hpp"
#include "webview/gtk/gtk_drops.hpp"
#include "webview/gtk/gtk_window.hpp"
#include "webview/ipc.hpp"
#include "webview/page_scripts.hpp"
#include "webview/router.hpp"

namespace lv::webview {

namespace {

using gtk::adopt;
using gtk::connect;
using gtk::Object;
using gtk::Owned;

std::string scheme_of(const AppIdentity& identity) { return text::ascii_lower(identity.product_name); }

// The signals that end the app as a close of its window does: the end of the session (the
// system shutting down, the user logging out), the terminal going away, Ctrl-C.
struct EndSignal {
  int number;
  std::string_view name;
};
constexpr std::array end_signals{EndSignal{SIGTERM, "SIGTERM"}, EndSignal{SIGHUP, "SIGHUP"}, EndSignal{SIGINT, "SIGINT"}};

// The page's post function: the handler is looked up once, before any page script can replace
// window.webkit.
std::string post_message(std::string_view handler) {
  return "(function (handler) { return function (message) { return handler.postMessage(message); }; })"
         "(window.webkit.messageHandlers[" +
         Json(std::string(handler)).dump() + "])";
}

class GtkEngine final : public WebViewControl {
 public:
  explicit GtkEngine(const EngineRun& run)
      : run_(run),
        origin_(run.origins.app),
        window_(run.config.window),
        documents_(run.config.window.label) {}
  ~GtkEngine() override;
  GtkEngine(const GtkEngine&) = delete;
  GtkEngine& operator=(const GtkEngine&) = delete;

  Result<void> open();
  EngineEnd end() const { return end_; }

  // WebViewControl
  void toggle_devtools() override {
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
      webkit_web_inspector_close(inspector);
      return;
    }
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view_), TRUE);
    webkit_web_inspector_show(inspector);
  }
  void run_script(const std::string& script) override {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

 private:
  void serve(WebKitURISchemeRequest* request);
  gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply);
  void on_load_changed(WebKitWebView* view, WebKitLoadEvent event);
  void on_close(WebKitWebView*) {
    log::write("engine: the page closed the window");
    window_.close();
  }
  void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason);
  void end_on_signals();
  void load_start_page();
  void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session);
  WebKitWebView* on_automation_view(WebKitAutomationSession*) { return view_; }
  Object<WebKitUserContentManager> content_manager();

  const EngineRun& run_;
  std::string origin_;
  gtk::MainWindow window_;
  std::unique_ptr<Router> router_;
  DocumentTracker documents_;
  Object<WebKitWebContext> context_;
  WebKitWebView* view_ = nullptr;  // owned by the window
  std::unique_ptr<gtk::Drops> drops_;
  RecoveryBound recoveries_;
  EngineEnd end_ = EngineEnd::closed;
};

// The engine whose window an ending signal closes, while there is one.
GtkEngine* signalled_engine = nullptr;

GtkEngine::~GtkEngine() {
  if (signalled_engine == this) signalled_engine = nullptr;
}

// What happened, for the message and the log.
std::string_view termination_cause(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "the page's process crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "the page's process used more memory than allowed";
    default:
      return "the page's process was ended";
  }
}

void GtkEngine::serve(WebKitURISchemeRequest* request) {
  AssetResponse answer = asset_response(run_.config, origin_, webkit_uri_scheme_request_get_uri(request));
  if (answer.status != 200) {
    const Owned<GError, g_error_free> error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such asset"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }

  const gsize size = answer.body.size();
  auto* body = new std::string(std::move(answer.body));
  const Owned<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
      body->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  const Object<GInputStream> stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  const Object<WebKitURISchemeResponse> response =
      adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), answer.reason.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean GtkEngine::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply) {
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "a call must be one JSON text");
    return TRUE;
  }
  const Owned<char, g_free> text(jsc_value_to_string(value));
  auto request = parse_request(text.get());
  if (!request) {
    webkit_script_message_reply_return_error_message(reply, request.error().text.c_str());
    return TRUE;
  }

  // WebKit does not say which document sent a message: it is the one committed last.
  const DocumentTracker::Call call = documents_.receive(std::nullopt);
  using MessageReply = Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
  auto pending = std::make_shared<MessageReply>(webkit_script_message_reply_ref(reply));
  auto js = std::make_shared<Object<JSCContext>>(gtk::share(jsc_value_get_context(value)));
  auto deliver = [this, call, pending, js](const Reply& answer) {
    // A reply WebKit holds is always completed: one left unanswered keeps its page's promise, and
    // with it the left page, alive in the web process. The left page never sees this answer.
    if (!documents_.may_deliver(call)) {
      webkit_script_message_reply_return_error_message(pending->get(), cancelled_text);
      return;
    }
    const std::string encoded = encode_reply(answer);
    const Object<JSCValue> out = adopt(jsc_value_new_string(js->get(), encoded.c_str()));
    webkit_script_message_reply_return_value(pending->get(), out.get());
  };
  router_->route(request->command, std::move(request->args), call.caller, std::move(deliver));
  return TRUE;
}

void GtkEngine::on_load_changed(WebKitWebView* view, WebKitLoadEvent event) {
  // The view's address changes as soon as a navigation starts, while the old document may still
  // send calls; the new document exists once its load is committed.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  log::write("engine: document " + log::without_queries(uri != nullptr ? uri : ""));
  if (const std::uint64_t left = documents_.committed(uri != nullptr ? uri : ""); left != 0) run_.page_gone(left);
}

void GtkEngine::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason) {
  // The document is gone with its process: no reply of its calls reaches its successor, and its
  // calls and listeners go with it.
  if (const std::uint64_t left = documents_.lost(); left != 0) run_.page_gone(left);
  const std::string_view cause = termination_cause(reason);
  const std::string& product = run_.config.identity.product_name;
  if (!recoveries_.allow(RecoveryBound::Clock::now())) {
    std::cerr << product << ": " << cause << " again; giving up" << std::endl;
    log::write("engine: " + std::string(cause) + " again; giving up");
    end_ = EngineEnd::browser_lost;
    window_.close_with_message(browser_lost_title(product),
                               browser_lost_text(product, cause, "install the system's updates"));
    return;
  }
  std::cerr << product << ": " << cause << "; loading the start page again" << std::endl;
  log::write("engine: " + std::string(cause) + "; loading the start page again");
  load_start_page();
  window_.focus_content();
}

// GLib takes the signals and reports them on the main loop, where the window is closed as the
// user would close it: the builder then writes the stores and ends the process within its bound.
// Nothing is done inside a signal handler. The signals stay taken to the end: once the loop has
// ended the close is under way, and a further signal changes nothing.
void GtkEngine::end_on_signals() {
  signalled_engine = this;
  for (const EndSignal& signal : end_signals) {
    g_unix_signal_add(
        signal.number,
        [](gpointer data) -> gboolean {
          if (signalled_engine != nullptr) {
            log::write("engine: " + std::string(static_cast<const EndSignal*>(data)->name) +
                       ": the app ends as on a close");
            signalled_engine->window_.close();
          }
          return G_SOURCE_CONTINUE;
        },
        const_cast<EndSignal*>(&signal));
  }
}

void GtkEngine::load_start_page() {
  const std::string start = start_address(run_);
  webkit_web_view_load_uri(view_, start.c_str());
}

void GtkEngine::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session) {
  const AppIdentity& identity = run_.config.identity;
  const Owned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), identity.product_name.c_str());
  webkit_application_info_set_version(info.get(), identity.version.major, identity.version.minor,
                                      identity.version.patch);
  webkit_automation_session_set_application_info(session, info.get());
  connect<&GtkEngine::on_automation_view>(session, "create-web-view", this);
}

Object<WebKitUserContentManager> GtkEngine::content_manager() {
  const IpcNames& names = run_.config.ipc;
  Object<WebKitUserContentManager> content = adopt(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), names.message_handler.c_str(),
                                                                          nullptr);
  const std::string signal = "script-message-with-reply-received::" + names.message_handler;
  connect<&GtkEngine::on_message>(content.get(), signal.c_str(), this);
  for (const std::string& source : page_scripts(names, post_message(names.message_handler), *router_)) {
    const Owned<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content.get(), script.get());
  }
  return content;
}

Result<void> GtkEngine::open() {
  // No arguments are handed to GTK: the command line is not the app's business.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open a display");
  log::write("engine WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
             std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version()) + ", GTK " +
             std::to_string(gtk_get_major_version()) + "." + std::to_string(gtk_get_minor_version()));

  const AppContext& config = run_.config;
  const std::string data = (run_.data_dir / gtk_data_entry).string();
  const std::string cache = (run_.data_dir / gtk_cache_entry).string();
  const Object<WebKitWebsiteDataManager> data_manager = adopt(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  context_ = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));

  const std::string scheme = scheme_of(config.identity);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), gtk::callback<&GtkEngine::serve>, this,
                                         nullptr);

  // The driver of automated tests sets this variable to reach the app; WebKit itself opens its
  // inspector server only then, so automation is allowed in exactly that case.
  const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
  const bool automated = inspector != nullptr && *inspector != '\0';
  if (automated) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    connect<&GtkEngine::on_automation_started>(context_.get(), "automation-started", this);
  }

  router_ = run_.make_router(window_, *this);
  const Object<WebKitUserContentManager> content = content_manager();
  const Object<WebKitSettings> settings = adopt(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), TRUE);
  // The web inspector (the context menu's "Inspect Element") in the development build only.
  webkit_settings_set_enable_developer_extras(settings.get(), config.dev_server.empty() ? FALSE : TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                       content.get(), "settings", settings.get(), "is-controlled-by-automation",
                                       automated, nullptr));
  window_.open(GTK_WIDGET(view_), config.default_window_icon);
  // A page (or the test driver) closing itself closes the window; closing the window ends the loop.
  connect<&GtkEngine::on_close>(view_, "close", this);
  connect<&GtkEngine::on_load_changed>(view_, "load-changed", this);
  connect<&GtkEngine::on_web_process_terminated>(view_, "web-process-terminated", this);
  drops_ = std::make_unique<gtk::Drops>(
      view_, [this](DragPhase phase, const std::vector<std::string>& paths, CssPoint position) {
        run_.emit_event(std::string(drag_event_name(phase)), drag_payload(paths, position));
      });

  end_on_signals();
  load_start_page();
  window_.show();
  run_.instance.answer([this] { return window_.present(); });
  return {};
}

}  // namespace

void post_to_main_thread(std::function<void()> task) {
  using Task = std::function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

std::string app_origin(const AppIdentity& identity) { return scheme_of(identity) + "://localhost"; }

Result<EngineEnd> run_engine(const EngineRun& run) {
  GtkEngine engine(run);
  if (auto opened = engine.open(); !opened) return std::unexpected(std::move(opened.error()));
  gtk_main();
  return engine.end();
}

}  // namespace lv::webview
