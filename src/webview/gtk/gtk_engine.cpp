// The WebKitGTK engine: one GTK window holding one web view, the app's assets on a custom URI
// scheme, and the command bridge over script messages with replies.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "base/text.hpp"
#include "webview/asset_response.hpp"
#include "webview/data_folder.hpp"
#include "webview/engine.hpp"
#include "webview/ipc.hpp"
#include "webview/origin.hpp"
#include "webview/router.hpp"

namespace lv::webview {

namespace {

constexpr const char* message_handler = "lumenvale";

// The handler is looked up once, before any page script can replace window.webkit.
constexpr std::string_view post_message =
    "(function (handler) { return function (message) { return handler.postMessage(message); }; })"
    "(window.webkit.messageHandlers.lumenvale)";

std::string scheme_of(const Identity& identity) { return text::ascii_lower(identity.product_name); }

// The icon as a pixbuf over the built-in bytes (no copy); null unless the bytes fill the square.
GdkPixbuf* icon_pixbuf(const WindowIcon& icon) {
  constexpr std::size_t bytes_per_pixel = 4;
  const auto side = static_cast<std::size_t>(icon.side);
  if (icon.side <= 0 || icon.rgba.size() != side * side * bytes_per_pixel) return nullptr;
  GBytes* pixels = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.side, icon.side,
                                                static_cast<int>(side * bytes_per_pixel));
  g_bytes_unref(pixels);
  return pixbuf;
}

class GtkApp final : public WindowQueries {
 public:
  explicit GtkApp(const EngineRun& run) : run_(run), origin_(app_origin(run.config.identity)) {}
  ~GtkApp() override {
    if (context_ != nullptr) g_object_unref(context_);
  }

  Result<void> open();

  // WindowQueries
  std::string label() const override { return run_.config.window.label; }
  double scale_factor() const override { return gtk_widget_get_scale_factor(window_); }
  PhysicalSize inner_size() const override {
    const int scale = gtk_widget_get_scale_factor(window_);
    return {gtk_widget_get_allocated_width(GTK_WIDGET(view_)) * scale,
            gtk_widget_get_allocated_height(GTK_WIDGET(view_)) * scale};
  }
  PhysicalSize outer_size() const override {
    const GdkRectangle frame = frame_extents();
    const int scale = gtk_widget_get_scale_factor(window_);
    return {frame.width * scale, frame.height * scale};
  }
  PhysicalPosition inner_position() const override {
    int x = 0;
    int y = 0;
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(view_)); gdk != nullptr) gdk_window_get_origin(gdk, &x, &y);
    const int scale = gtk_widget_get_scale_factor(window_);
    return {x * scale, y * scale};
  }
  PhysicalPosition outer_position() const override {
    const GdkRectangle frame = frame_extents();
    const int scale = gtk_widget_get_scale_factor(window_);
    return {frame.x * scale, frame.y * scale};
  }
  std::string title() const override {
    const char* title = gtk_window_get_title(GTK_WINDOW(window_));
    return title != nullptr ? title : "";
  }
  WindowState state() const override {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    const GdkWindowState flags = gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState{};
    return {.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0,
            .minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0,
            .maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0,
            .focused = gtk_window_is_active(GTK_WINDOW(window_)) != 0,
            .decorated = gtk_window_get_decorated(GTK_WINDOW(window_)) != 0,
            .resizable = gtk_window_get_resizable(GTK_WINDOW(window_)) != 0,
            .visible = gtk_widget_get_visible(window_) != 0};
  }
  std::vector<MonitorInfo> monitors() const override {
    GdkDisplay* display = gtk_widget_get_display(window_);
    std::vector<MonitorInfo> list;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) list.push_back(info(gdk_display_get_monitor(display, i)));
    return list;
  }
  std::optional<MonitorInfo> current_monitor() const override {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (gdk == nullptr) return std::nullopt;
    return optional_info(gdk_display_get_monitor_at_window(gtk_widget_get_display(window_), gdk));
  }
  std::optional<MonitorInfo> primary_monitor() const override {
    return optional_info(gdk_display_get_primary_monitor(gtk_widget_get_display(window_)));
  }
  std::optional<MonitorInfo> monitor_at(PhysicalPosition point) const override {
    const int scale = gtk_widget_get_scale_factor(window_);
    return optional_info(gdk_display_get_monitor_at_point(gtk_widget_get_display(window_), point.x / scale,
                                                          point.y / scale));
  }
  PhysicalPosition cursor_position() const override {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0;
    int y = 0;
    if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
    const int scale = gtk_widget_get_scale_factor(window_);
    return {x * scale, y * scale};
  }
  void toggle_maximize() override {
    if (gtk_window_is_maximized(GTK_WINDOW(window_)))
      gtk_window_unmaximize(GTK_WINDOW(window_));
    else
      gtk_window_maximize(GTK_WINDOW(window_));
  }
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
  static MonitorInfo info(GdkMonitor* monitor) {
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    return {.name = model != nullptr ? model : "",
            .position = {area.x * scale, area.y * scale},
            .size = {area.width * scale, area.height * scale},
            .scale_factor = static_cast<double>(scale)};
  }
  static std::optional<MonitorInfo> optional_info(GdkMonitor* monitor) {
    if (monitor == nullptr) return std::nullopt;
    return info(monitor);
  }

  GdkRectangle frame_extents() const {
    GdkRectangle frame{};
    if (GdkWindow* gdk = gtk_widget_get_window(window_); gdk != nullptr) gdk_window_get_frame_extents(gdk, &frame);
    return frame;
  }

  static void serve(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self);

  const EngineRun& run_;
  std::string origin_;
  std::unique_ptr<Router> router_;
  // The origin of the document now shown. The view's address changes as soon as a navigation
  // starts, while the old document may still send calls; the committed one never runs ahead.
  std::string page_origin_;
  WebKitWebContext* context_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

void GtkApp::serve(WebKitURISchemeRequest* request, gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  AssetResponse answer = asset_response(app->run_.config, app->origin_, webkit_uri_scheme_request_get_uri(request));
  if (answer.status != 200) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such asset");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }

  const gsize size = answer.body.size();
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), answer.reason.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(response, value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean GtkApp::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "a call must be one JSON text");
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  auto request = parse_request(text);
  g_free(text);
  if (!request) {
    webkit_script_message_reply_return_error_message(reply, request.error().text.c_str());
    return TRUE;
  }

  const Caller caller{.window_label = app->run_.config.window.label, .origin = app->page_origin_};
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  app->router_->route(request->command, request->args, caller, [js, reply](Reply answer) {
    const std::string encoded = encode_reply(answer);
    JSCValue* out = jsc_value_new_string(js, encoded.c_str());
    webkit_script_message_reply_return_value(reply, out);
    g_object_unref(out);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
  return TRUE;
}

void GtkApp::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  static_cast<GtkApp*>(self)->page_origin_ = origin_of(uri != nullptr ? uri : "");
}

WebKitWebView* GtkApp::on_automation_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<GtkApp*>(self)->view_;
}

void GtkApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  const Identity& identity = app->run_.config.identity;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, identity.product_name.c_str());
  webkit_application_info_set_version(info, identity.version.major, identity.version.minor, identity.version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), self);
}

Result<void> GtkApp::open() {
  // No arguments are handed to GTK: the command line is not the app's business.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open a display");

  const AppConfig& config = run_.config;
  const std::string data = (run_.data_dir / gtk_data_entry).string();
  const std::string cache = (run_.data_dir / gtk_cache_entry).string();
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);

  const std::string scheme = scheme_of(config.identity);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), serve, this, nullptr);

  // The driver of automated tests sets this variable to reach the app; WebKit itself opens its
  // inspector server only then, so automation is allowed in exactly that case.
  const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
  const bool automated = inspector != nullptr && *inspector != '\0';
  if (automated) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, message_handler, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::lumenvale", G_CALLBACK(on_message), this);
  router_ = run_.make_router(*this);
  std::vector<std::string> scripts{ipc_page_script(post_message)};
  for (std::string& script : router_->page_scripts()) scripts.push_back(std::move(script));
  for (const std::string& source : scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                                       "settings", settings, "is-controlled-by-automation", automated, nullptr));
  g_object_unref(content);
  g_object_unref(settings);

  const WindowSettings& w = config.window;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), w.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), w.inner_size.width, w.inner_size.height);
  gtk_window_set_resizable(GTK_WINDOW(window_), w.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), w.decorated);
  if (GdkPixbuf* icon = icon_pixbuf(config.default_window_icon); icon != nullptr) {
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    g_object_unref(icon);
  }
  GdkGeometry hints{};
  hints.min_width = w.min_inner_size.width;
  hints.min_height = w.min_inner_size.height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // A page (or the test driver) closing itself closes the window; closing the window ends the loop.
  g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  const std::string start = origin_ + w.start_path;
  webkit_web_view_load_uri(view_, start.c_str());
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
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

std::string app_origin(const Identity& identity) { return scheme_of(identity) + "://localhost"; }

Result<void> run_engine(const EngineRun& run) {
  GtkApp app(run);
  if (auto opened = app.open(); !opened) return opened;
  gtk_main();
  return {};
}

}  // namespace lv::webview
