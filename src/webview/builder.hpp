#pragma once
// Assembles an application: plugins in the order added, a start-up hook and the command handler;
// `run` starts the engine with the application's configuration.
#include <functional>
#include <memory>
#include <vector>

#include "webview/app_config.hpp"
#include "webview/plugin.hpp"
#include "webview/router.hpp"

namespace lv::webview {

using SetupHook = std::function<Result<void>()>;

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& setup(SetupHook hook);
  Builder& invoke_handler(CommandHandler handler);
  // Which worker runs each command; without it every command shares one worker.
  Builder& command_lanes(CommandLanes lanes);

  // Initialises the plugins in order, runs the start-up hook, opens the window and runs the event
  // loop. When the window is closed the plugins are told and the process ends with exit code 0;
  // when the engine gave up on a browser that kept dying they are told too and it ends with
  // browser_lost_exit_code. So this returns only the error that kept the application from running.
  Error run(AppContext config) &&;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
  CommandHandler handler_;
  CommandLanes lanes_;
};

}  // namespace lv::webview
