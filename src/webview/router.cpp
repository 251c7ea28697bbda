/*
 * Takes a page's call through the permission check and then to one of two places: a plugin, when
 * the command starts with the plugin prefix, or a row of the command table. Each path hands the
 * reply function on or calls it itself and then returns, which keeps it to one answer.
 */
#include "webview/router.hpp"

#include <memory>
#include <string>

#include "base/json_input.hpp"

namespace lv::webview {

// The command rows are copied, so the caller's span may end afterwards; the plugins are held as
// plain pointers and must outlive the router.
Router::Router(PermissionTable permissions, PageOrigins origins, std::span<const NativeCommand> commands,
               std::vector<Plugin*> plugins, CommandRunner runner)
    : permissions_(std::move(permissions)),
      origins_(std::move(origins)),
      commands_(std::make_shared<const std::vector<NativeCommand>>(commands.begin(), commands.end())),
      plugins_(std::move(plugins)),
      runner_(std::move(runner)) {}

std::vector<std::string> Router::page_scripts(std::string_view page_object) const {
  std::vector<std::string> scripts;
  for (const Plugin* plugin : plugins_) {
    if (std::string script = plugin->page_script(page_object); !script.empty()) scripts.push_back(std::move(script));
  }
  return scripts;
}

void Router::route(std::string_view command, Json args, const Caller& caller, ReplyFn done) const {
  if (auto allowed = check_call(permissions_, origins_, command, caller); !allowed) {
    done(Reply(std::unexpect, std::move(allowed.error().text)));
    return;
  }

  if (command.starts_with(plugin_prefix)) {
    const std::string_view target = command.substr(plugin_prefix.size());
    // After the prefix, "store|set" gives plugin "store" and operation "set". Without a bar the
    // whole rest is the plugin name and the operation is empty; a second bar stays in the
    // operation.
    const std::size_t bar = target.find('|');
    const std::string_view plugin_name = target.substr(0, bar);
    const std::string_view operation = bar == std::string_view::npos ? std::string_view() : target.substr(bar + 1);
    for (Plugin* plugin : plugins_) {
      if (plugin->name() == plugin_name) {
        plugin->start_call(operation, args, std::move(done));
        return;
      }
    }
    done(Reply(std::unexpect, "plugin " + quote_prefix(plugin_name) + " not found"));
    return;
  }

  const NativeCommand* row = find_command(*commands_, command);
  if (row == nullptr) {
    done(Reply(std::unexpect, "command " + quote_prefix(command) + " not found"));
    return;
  }
  // The body holds the table rather than a copy of its row: a body still running after the window
  // has gone (a print the close waits for) keeps its row.
  auto body = [table = commands_, row, args = std::move(args)] { return row->body(args); };
  if (runner_)
    runner_(*row, caller, std::move(body), std::move(done));
  else
    done(body());
}

}  // namespace lv::webview
