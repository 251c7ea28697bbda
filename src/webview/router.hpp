#pragma once
// Routes one call from a page: the permission check, then a plugin operation or the
// application's command handler. Every call is answered exactly once.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "webview/app_config.hpp"
#include "webview/plugin.hpp"

namespace lv::webview {

// The application's command handler: false when the name is not one of its commands; otherwise
// it answers through the responder.
using CommandHandler = std::function<bool(std::string_view command, const Json& args, const Responder& responder)>;

using ReplyFn = std::function<void(Reply)>;

// Runs the body of `command` (called with `args`) and hands its reply to `done`: on the command's
// worker in the app (see CommandWorkers), in place when none is given.
using CommandRunner =
    std::function<void(std::string_view command, const Json& args, std::function<Reply()> body, ReplyFn done)>;

// Names the worker (lane) that runs each of the handler's commands: calls on one lane are answered
// in the order made, calls on different lanes do not wait for each other, and the empty lane
// answers at once on the main thread (for a command that never blocks).
using CommandLanes = std::function<std::string(std::string_view command)>;

class Router {
 public:
  // A page of `dev_origin`, when one is given (development builds), counts as the app's own.
  Router(PermissionTable permissions, std::string app_origin, CommandHandler handler, std::vector<Plugin*> plugins,
         CommandRunner runner = {}, std::string dev_origin = {});

  // The plugins' page scripts, in the plugins' order.
  std::vector<std::string> page_scripts(std::string_view page_object) const;

  void route(std::string_view command, const Json& args, const Caller& caller, const ReplyFn& done) const;

 private:
  PermissionTable permissions_;
  std::string app_origin_;
  CommandHandler handler_;
  std::vector<Plugin*> plugins_;
  CommandRunner runner_;
  std::string dev_origin_;
};

}  // namespace lv::webview
