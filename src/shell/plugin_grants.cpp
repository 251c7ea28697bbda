/*
 * Turns a fixed list of operations, grouped by plugin, into the flat permission table of the main
 * window. The table is built afresh on each call from constants alone. A grant does not mean that
 * an operation exists: the built-in "image", "resources", "menu" and "tray" plugins have empty
 * tables and answer even a granted call as not supported.
 */
#include "shell/plugin_grants.hpp"

#include <initializer_list>
#include <string_view>

namespace lv::shell {

namespace {

// Operations are short names here; plugin_grants() adds the prefix and the plugin. An
// initializer_list only refers to its elements, which works because `granted` is a namespace-scope
// constant whose element arrays live as long as the program.
struct Group {
  std::string_view plugin;
  std::initializer_list<std::string_view> operations;
};

// Read-only queries and the store; nothing that opens, starts, closes, moves, resizes or
// retitles anything.
const Group granted[] = {
    {"app",
     {"name", "version", "identifier", "package_type", "shell_version", "register_listener", "remove_listener",
      "supports_multiple_windows"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
    {"window",
     {"list", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size", "is_fullscreen",
      "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable", "is_maximizable",
      "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title", "theme",
      "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position",
      "scene_identifier", "scene_session", "internal_toggle_maximize"}},
    {"webview", {"list", "position", "size", "internal_toggle_devtools"}},
    {"image", {"create", "from_bytes", "from_path", "rgba", "size"}},
    {"resources", {"close"}},
    {"menu",
     {"create", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
      "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "is_checked",
      "set_checked", "set_accelerator", "set_icon", "set_as_windows_menu", "set_as_help_menu"}},
    {"tray",
     {"create", "find", "remove", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible", "set_temp_dir",
      "set_icon_as_template", "set_menu_as_template", "set_menu_on_left_click"}},
    {"store",
     {"load", "get_store", "set", "get", "has", "delete", "clear", "reset", "keys", "values", "entries", "length",
      "reload", "save"}},
};

}  // namespace

webview::PermissionTable plugin_grants() {
  // The label that main_window() gives its window; change the two together.
  webview::PermissionTable table{.window_pattern = "main", .operations = {}};
  for (const Group& group : granted) {
    // An entry is prefix, plugin, "|" and operation: "emit" of "event" becomes
    // webview::plugin_prefix followed by "event|emit".
    for (std::string_view operation : group.operations)
      table.operations.insert(std::string(webview::plugin_prefix) + std::string(group.plugin) + "|" +
                              std::string(operation));
  }
  return table;
}

}  // namespace lv::shell
