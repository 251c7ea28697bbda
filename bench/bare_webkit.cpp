// The floor the window benchmark measures against: a bare WebKitGTK window that serves the built
// console from a folder on the app's own scheme and answers every page call from a canned table,
// with nothing of the app in between (no asset table, content policy, router or lanes).
//   bare_webkit <dist folder> <canned replies: one line per command, its name, a tab, its reply's JSON>
// WebKitWebDriver starts it like the app (automation is allowed while it sets the inspector server).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace {

std::string dist;
std::map<std::string, std::string, std::less<>> canned;  // command name to its encoded reply
WebKitWebView* view = nullptr;

const char* page_script = R"JS((function () {
  var handler = window.webkit.messageHandlers.lumenvale;
  function invoke(cmd, args) {
    var message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    return handler.postMessage(message).then(function (text) {
      var reply = JSON.parse(text);
      if (reply.ok) return reply.value;
      throw reply.error;
    });
  }
  Object.defineProperty(window, 'lumenvale', { value: Object.freeze({ invoke: invoke }) });
  Object.defineProperty(window, 'lumenvaleEvents', { value: Object.freeze({
    listen: function (event) {
      return invoke('plugin:event|listen', { event: event }).then(function () { return function () { return Promise.resolve(); }; });
    } }) });
})();)JS";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

const char* content_type(const std::string& path) {
  if (path.ends_with(".html")) return "text/html";
  if (path.ends_with(".js")) return "text/javascript";
  if (path.ends_with(".css")) return "text/css";
  if (path.ends_with(".png")) return "image/png";
  return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  auto* body = new std::string(read_file(dist + path));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, content_type(path));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The command's canned reply, or null for a command the table does not name. The page script
// writes the command first, so it is found without parsing the call.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  char* text = jsc_value_to_string(value);
  const std::string_view call(text);
  constexpr std::string_view prefix = "{\"cmd\":\"";
  std::string answer = "{\"ok\":true,\"value\":null}";
  if (call.starts_with(prefix)) {
    const std::string_view cmd = call.substr(prefix.size(), call.find('"', prefix.size()) - prefix.size());
    if (const auto it = canned.find(cmd); it != canned.end()) answer = it->second;
  }
  g_free(text);
  JSCValue* out = jsc_value_new_string(jsc_value_get_context(value), answer.c_str());
  webkit_script_message_reply_return_value(reply, out);
  g_object_unref(out);
  return TRUE;
}

WebKitWebView* automation_view(WebKitAutomationSession*, gpointer) { return view; }

void on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    g_printerr("usage: bare_webkit <dist folder> <canned replies JSON file>\n");
    return 2;
  }
  gtk_init(nullptr, nullptr);
  dist = argv[1];
  std::ifstream table(argv[2]);
  for (std::string line; std::getline(table, line);)
    if (const auto tab = line.find('\t'); tab != std::string::npos) canned[line.substr(0, tab)] = line.substr(tab + 1);

  WebKitWebContext* context = webkit_web_context_new();
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "lumenvale");
  webkit_web_context_register_uri_scheme(context, "lumenvale", serve, nullptr, nullptr);
  const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
  const gboolean automated = inspector != nullptr && *inspector != '\0';
  if (automated) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation), nullptr);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "lumenvale", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::lumenvale", G_CALLBACK(on_message), nullptr);
  WebKitUserScript* script = webkit_user_script_new(page_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);

  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                      "is-controlled-by-automation", automated, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1366, 820);  // the app window's size
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  webkit_web_view_load_uri(view, "lumenvale://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
