#include "webview/router.hpp"

#include <optional>
#include <string>

#include "base/json_input.hpp"

namespace lv::webview {

Router::Router(PermissionTable permissions, std::string app_origin, CommandHandler handler, std::vector<Plugin*> plugins,
               CommandRunner runner, std::string dev_origin)
    : permissions_(std::move(permissions)),
      app_origin_(std::move(app_origin)),
      handler_(std::move(handler)),
      plugins_(std::move(plugins)),
      runner_(std::move(runner)),
      dev_origin_(std::move(dev_origin)) {}

std::vector<std::string> Router::page_scripts(std::string_view page_object) const {
  std::vector<std::string> scripts;
  for (const Plugin* plugin : plugins_) {
    if (std::string script = plugin->page_script(page_object); !script.empty()) scripts.push_back(std::move(script));
  }
  return scripts;
}

void Router::route(std::string_view command, const Json& args, const Caller& caller, const ReplyFn& done) const {
  const bool from_dev_server = !dev_origin_.empty() && caller.origin == dev_origin_;
  const Caller as_checked{.window_label = caller.window_label, .origin = from_dev_server ? app_origin_ : caller.origin};
  if (auto allowed = check_call(permissions_, app_origin_, command, as_checked); !allowed) {
    done(Reply(std::unexpect, std::move(allowed.error().text)));
    return;
  }

  if (command.starts_with(plugin_prefix)) {
    const std::string_view target = command.substr(plugin_prefix.size());
    const std::size_t bar = target.find('|');
    const std::string_view plugin_name = target.substr(0, bar);
    const std::string_view operation = bar == std::string_view::npos ? std::string_view() : target.substr(bar + 1);
    for (Plugin* plugin : plugins_) {
      if (plugin->name() == plugin_name) {
        done(plugin->call(operation, args));
        return;
      }
    }
    done(Reply(std::unexpect, "plugin " + quote_prefix(plugin_name) + " not found"));
    return;
  }

  // The body keeps the handler's first answer; a second one is dropped, and a handler that takes
  // the call but never answers still gets it answered.
  auto body = [handler = handler_, name = std::string(command), args]() -> Reply {
    std::optional<Reply> answer;
    const Responder responder{.resolve =
                                          [&answer](Json value) {
                                            if (!answer) answer.emplace(std::move(value));
                                          },
                                      .reject =
                                          [&answer](std::string message) {
                                            if (!answer) answer.emplace(std::unexpect, std::move(message));
                                          }};
    if (!handler || !handler(name, args, responder))
      return Reply(std::unexpect, "command " + quote_prefix(name) + " not found");
    if (!answer) return Reply(std::unexpect, "command " + quote_prefix(name) + " gave no answer");
    return std::move(*answer);
  };
  if (runner_)
    runner_(command, args, std::move(body), done);
  else
    done(body());
}

}  // namespace lv::webview
