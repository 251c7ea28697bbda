#pragma once
// Assembles an application: plugins in the order added, a start-up hook and the command handler;
// `run` starts the engine with the application's configuration. The start, each native command
// and the exit are written to the log (platform/log.hpp).
#include <functional>
#include <memory>
#include <vector>

#include "webview/app_config.hpp"
#include "webview/plugin.hpp"
#include "webview/router.hpp"

namespace lv::webview {

using SetupHook = std::function<Result<void>()>;

// What the log shows of each native command: the framework writes its name, lane and time; the
// application, which knows its records, says what of the call and its outcome may be written
// there (never a receipt's text, a document's HTML or an address's query).
struct CommandLog {
  std::function<std::string(std::string_view command, const Json& args)> call;  // "" for nothing
  std::function<std::string(std::string_view command, const Reply& reply)> outcome;
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& setup(SetupHook hook);
  Builder& invoke_handler(CommandHandler handler);
  // Which worker runs each command; without it every command shares one worker.
  Builder& command_lanes(CommandLanes lanes);
  // Without it the log names the outcome only as resolved or rejected.
  Builder& command_log(CommandLog log);

  // Initialises the plugins in order, runs the start-up hook, opens the window and runs the event
  // loop. When the window is closed the plugins are told and the process ends with exit code 0,
  // so this returns only the error that kept the application from running.
  Error run(AppContext config) &&;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
  CommandHandler handler_;
  CommandLanes lanes_;
  CommandLog log_;
};

}  // namespace lv::webview
