#pragma once
// Assembles an application: plugins in the order added and the table of native commands; `run`
// starts the engine with the application's configuration. The window's end and the exit are
// written to the log (platform/log.hpp).
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "webview/app_config.hpp"
#include "webview/plugin.hpp"
#include "webview/router.hpp"

namespace lv::webview {

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  // The native commands; each row's body runs on its lane's worker.
  Builder& commands(std::span<const NativeCommand> table);

  // Initialises the plugins in order, opens the window and runs the event loop. When the window
  // is closed the plugins are told and the process ends with exit code 0; when the engine gave up
  // on a browser that kept dying they are told too and it ends with browser_lost_exit_code. So
  // this returns only the error that kept the application from running.
  Error run(AppContext config) &&;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<NativeCommand> commands_;
};

}  // namespace lv::webview
