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
#include "webview/single_instance.hpp"

namespace lv::webview {

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  // The native commands; each row's body runs on its lane's worker.
  Builder& commands(std::span<const NativeCommand> table);
  // Work of the application's own at start, before the plugins are initialised.
  Builder& on_start(std::function<void()> task);

  // Initialises the plugins in order, opens the window and runs the event loop; `instance` is this
  // process's claim on the application's data folder (see claim_instance), held to the end. When
  // the window is closed or the session ends the plugins are told (the stores are written), the
  // pending calls are given up and the process ends with exit code 0 within about two seconds;
  // when the engine gave up on a browser that kept dying the same happens with
  // browser_lost_exit_code. So this returns only the error that kept the application from running.
  Error run(AppContext config, InstanceClaim& instance) &&;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<NativeCommand> commands_;
  std::function<void()> on_start_;
};

}  // namespace lv::webview
