/*
 * Builds the framework's own plugins over one window and its web view. Apart from events and
 * paths, which have factories of their own, each plugin is a table from operation name to
 * function: a call looks up the name, runs the function on the page's JSON arguments and returns
 * its reply. The window and web-view functions keep references to the objects given to
 * builtin_plugins(), so both objects must outlive the returned plugins. Window values are read at
 * the time of the call, not stored.
 */
#include "webview/builtin/builtin_plugins.hpp"

#include <functional>
#include <map>

#include "webview/builtin/event_plugin.hpp"

namespace lv::webview {

namespace {

// A plugin whose operations are a table of functions; names outside the table are not supported.
class TablePlugin final : public Plugin {
 public:
  using Operation = std::function<Reply(const Json&)>;
  TablePlugin(std::string name, std::map<std::string, Operation, std::less<>> operations)
      : name_(std::move(name)), operations_(std::move(operations)) {}

  // The view points into name_, so it is valid only while the plugin lives.
  std::string_view name() const override { return name_; }
  Reply call(std::string_view operation, const Json& args) override {
    // std::less<> lets find() compare the string_view directly, without building a std::string for
    // each call.
    const auto it = operations_.find(operation);
    // A permission alone does not get past this: "register_listener" of "app" is granted by the
    // shell but has no entry here, so it ends as not supported.
    if (it == operations_.end()) return not_supported(name_, operation);
    return it->second(args);
  }

 private:
  std::string name_;
  std::map<std::string, Operation, std::less<>> operations_;
};

// Reads an integer argument sent by a page, whose shape cannot be relied on. Arguments that are
// not an object, a missing key, and a value such as "3" or 3.5 all give nothing, which leaves the
// wording of the error to the caller.
std::optional<int> int_arg(const Json& args, const char* key) {
  // Must come before at(), which throws when the key is missing or the arguments are not an
  // object.
  if (!args.is_object() || !args.contains(key)) return std::nullopt;
  const Json& value = args.at(key);
  if (!value.is_number_integer()) return std::nullopt;
  return value.get<int>();
}

Json to_json(PhysicalSize size) { return Json{{"width", size.width}, {"height", size.height}}; }
Json to_json(PhysicalPosition position) { return Json{{"x", position.x}, {"y", position.y}}; }
Json to_json(const MonitorInfo& monitor) {
  return Json{{"name", monitor.name},
              {"position", to_json(monitor.position)},
              {"size", to_json(monitor.size)},
              {"scale_factor", monitor.scale_factor}};
}
// An absent monitor becomes JSON null, so the page gets an ordinary reply and not an error.
Json to_json(const std::optional<MonitorInfo>& monitor) { return monitor ? to_json(*monitor) : Json(nullptr); }

// These answers cannot change while the application runs, so they are worked out once, when the
// table is built.
std::unique_ptr<Plugin> app_plugin(const AppIdentity& identity) {
  // Takes the value by copy and keeps it in the returned function, so nothing here refers to
  // `identity` after the plugin is made.
  const auto constant = [](Json value) { return [value](const Json&) -> Reply { return value; }; };
  return std::make_unique<TablePlugin>(
      "app", std::map<std::string, TablePlugin::Operation, std::less<>>{
                 {"name", constant(identity.product_name)},
                 {"version", constant(to_string(identity.version))},
                 {"identifier", constant(identity.identifier)},
                 // Not installed from a package format the framework knows of.
                 {"package_type", constant(nullptr)},
                 {"shell_version", constant(std::string(framework_version))},
                 {"supports_multiple_windows", constant(false)},
             });
}

std::unique_ptr<Plugin> window_plugin(WindowQueries& w) {
  using Op = TablePlugin::Operation;
  // Makes an operation out of a pointer to one flag of WindowState. state() is asked again at each
  // call, so the reply is the flag's value at that moment. "is_maximizable" is given the resizable
  // flag and therefore always agrees with "is_resizable".
  const auto state = [&w](bool WindowState::*flag) -> Op {
    return [&w, flag](const Json&) -> Reply { return Json(w.state().*flag); };
  };
  // For answers that do not depend on the window's state; the value is fixed when the table is
  // built.
  const auto always = [](bool value) -> Op { return [value](const Json&) -> Reply { return Json(value); }; };
  return std::make_unique<TablePlugin>(
      "window", std::map<std::string, Op, std::less<>>{
                    {"list", [&w](const Json&) -> Reply { return Json::array({w.label()}); }},
                    {"scale_factor", [&w](const Json&) -> Reply { return Json(w.scale_factor()); }},
                    {"inner_size", [&w](const Json&) -> Reply { return to_json(w.inner_size()); }},
                    {"outer_size", [&w](const Json&) -> Reply { return to_json(w.outer_size()); }},
                    {"inner_position", [&w](const Json&) -> Reply { return to_json(w.inner_position()); }},
                    {"outer_position", [&w](const Json&) -> Reply { return to_json(w.outer_position()); }},
                    {"title", [&w](const Json&) -> Reply { return Json(w.title()); }},
                    {"current_monitor", [&w](const Json&) -> Reply { return to_json(w.current_monitor()); }},
                    {"primary_monitor", [&w](const Json&) -> Reply { return to_json(w.primary_monitor()); }},
                    {"available_monitors",
                     [&w](const Json&) -> Reply {
                       // Starts as an array because a default Json is null: with no monitors the
                       // page still gets [].
                       Json list = Json::array();
                       for (const MonitorInfo& monitor : w.monitors()) list.push_back(to_json(monitor));
                       return list;
                     }},
                    {"monitor_from_point",
                     [&w](const Json& args) -> Reply {
                       const std::optional<int> x = int_arg(args, "x");
                       const std::optional<int> y = int_arg(args, "y");
                       // Tests presence, not value: a coordinate of 0 is accepted. One missing or
                       // non-integer argument is enough for the error, which names both.
                       if (!x || !y) return Reply(std::unexpect, "missing integer arguments `x` and `y`");
                       return to_json(w.monitor_at({*x, *y}));
                     }},
                    {"cursor_position", [&w](const Json&) -> Reply { return to_json(w.cursor_position()); }},
                    {"is_fullscreen", state(&WindowState::fullscreen)},
                    {"is_minimized", state(&WindowState::minimized)},
                    {"is_maximized", state(&WindowState::maximized)},
                    {"is_focused", state(&WindowState::focused)},
                    {"is_decorated", state(&WindowState::decorated)},
                    {"is_resizable", state(&WindowState::resizable)},
                    {"is_visible", state(&WindowState::visible)},
                    {"is_maximizable", state(&WindowState::resizable)},
                    {"is_minimizable", always(true)},
                    {"is_closable", always(true)},
                    {"is_enabled", always(true)},
                    {"is_always_on_top", always(false)},
                    // No theme is forced: the window follows the system.
                    {"theme", [](const Json&) -> Reply { return Json(nullptr); }},
                    {"internal_toggle_maximize",
                     [&w](const Json&) -> Reply {
                       w.toggle_maximize();
                       return Json(nullptr);
                     }},
                });
}

// The one web view is listed under the window's own label, which serves both as its name and as
// the name of the window holding it.
std::unique_ptr<Plugin> webview_plugin(WindowQueries& w, WebViewControl& view) {
  using Op = TablePlugin::Operation;
  return std::make_unique<TablePlugin>(
      "webview",
      std::map<std::string, Op, std::less<>>{
          {"list", [&w](const Json&) -> Reply { return Json::array({Json{{"label", w.label()}, {"window", w.label()}}}); }},
          // The web view fills the window's client area.
          {"position", [](const Json&) -> Reply { return to_json(PhysicalPosition{}); }},
          {"size", [&w](const Json&) -> Reply { return to_json(w.inner_size()); }},
          {"internal_toggle_devtools",
           [&view](const Json&) -> Reply {
             view.toggle_devtools();
             return Json(nullptr);
           }},
      });
}

}  // namespace

// `identity` is only read during this call, while `window` and `view` are kept by reference in the
// plugins.
BuiltinPlugins builtin_plugins(const AppIdentity& identity, std::string_view page_object, WindowQueries& window,
                               WebViewControl& view, KnownFolders folders) {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(app_plugin(identity));
  // The event plugin is given a function that runs a script in the page, not the web view itself;
  // that function still refers to `view`.
  auto events = event_plugin(window.label(), page_object, [&view](const std::string& script) { view.run_script(script); });
  // Taken before the move below, which leaves `events` empty. The pointer owns nothing: it stays
  // valid while the returned plugin list holds the event plugin, and moving that list does not
  // disturb it, since the plugin itself stays where it is on the heap.
  EventEmitter* const emitter = events.get();
  plugins.push_back(std::move(events));
  plugins.push_back(path_plugin(std::move(folders)));
  plugins.push_back(window_plugin(window));
  plugins.push_back(webview_plugin(window, view));
  // With an empty table every lookup fails, so "create" sent to "tray" is answered by
  // not_supported with both names.
  for (const char* unsupported : {"image", "resources", "menu", "tray"})
    plugins.push_back(std::make_unique<TablePlugin>(unsupported, std::map<std::string, TablePlugin::Operation, std::less<>>{}));
  return {.plugins = std::move(plugins), .events = emitter};
}

}  // namespace lv::webview
