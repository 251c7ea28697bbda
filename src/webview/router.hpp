#pragma once
// Routes one call from a page: the permission check, then a plugin operation or a row of the
// application's command table, run on its lane. Every call is answered exactly once.
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/native_command.hpp"
#include "webview/permissions.hpp"
#include "webview/plugin.hpp"

namespace lv::webview {

using ReplyFn = std::function<void(Reply)>;

// Runs a command's body on the worker of the row's lane, on behalf of the caller's document, and
// hands the reply to `done` (see CommandWorkers); without a runner, the body runs in place.
using CommandRunner =
    std::function<void(const NativeCommand& row, const Caller& caller, std::function<Reply()> body, ReplyFn done)>;

class Router {
 public:
  Router(PermissionTable permissions, PageOrigins origins, std::span<const NativeCommand> commands,
         std::vector<Plugin*> plugins, CommandRunner runner = {});

  // The plugins' page scripts, in the plugins' order.
  std::vector<std::string> page_scripts(std::string_view page_object) const;

  void route(std::string_view command, Json args, const Caller& caller, ReplyFn done) const;

 private:
  PermissionTable permissions_;
  PageOrigins origins_;
  std::shared_ptr<const std::vector<NativeCommand>> commands_;
  std::vector<Plugin*> plugins_;
  CommandRunner runner_;
};

}  // namespace lv::webview
