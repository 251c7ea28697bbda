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

// Runs a command body and hands its reply to `done`: on a worker thread in the app (see
// CommandWorker), in place when none is given.
using CommandRunner = std::function<void(std::function<Reply()> body, ReplyFn done)>;

class Router {
 public:
  Router(PermissionTable permissions, std::string app_origin, CommandHandler handler, std::vector<Plugin*> plugins,
         CommandRunner runner = {});

  // The plugins' page scripts, in the plugins' order.
  std::vector<std::string> page_scripts(std::string_view page_object) const;

  void route(std::string_view command, const Json& args, const Caller& caller, const ReplyFn& done) const;

 private:
  PermissionTable permissions_;
  std::string app_origin_;
  CommandHandler handler_;
  std::vector<Plugin*> plugins_;
  CommandRunner runner_;
};

}  // namespace lv::webview
