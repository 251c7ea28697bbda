#pragma once
// Assembles an application: plugins in the order added and the table of native commands; `run`
// starts the engine with the application's configuration. The window's end and the exit are
// written to the log (platform/log.hpp).
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "webview/app_config.hpp"
#include "webview/plugin.hpp"
#include "webview/router.hpp"
#include "webview/single_instance.hpp"

namespace lv::webview {

// Reports an event to the page's listeners; callable from any thread, before and after the window
// runs (the event is handed to the main thread, and dropped while no window is open).
using EventSink = std::function<void(std::string event, Json payload)>;

// Work of the application's own that goes on beside the window (a print job followed to its end),
// stopped together with the command workers when the window closes.
struct BackgroundWork {
  std::function<void()> request_stop;  // must not wait
  // False when the work was still running at the deadline: it is then abandoned.
  std::function<bool(std::chrono::steady_clock::time_point deadline)> wait_stopped;
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  // The native commands; each row's body runs on its lane's worker.
  Builder& commands(std::span<const NativeCommand> table);
  // Work of the application's own at start, before the plugins are initialised.
  Builder& on_start(std::function<void()> task);
  Builder& background(BackgroundWork work);

  // Where the application's own work reports events to the page (see EventSink).
  EventSink event_sink() const;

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
  std::vector<BackgroundWork> background_;
  // The emitter of the running window's events; touched on the main thread only.
  std::shared_ptr<std::function<void(const std::string&, const Json&)>> emit_ =
      std::make_shared<std::function<void(const std::string&, const Json&)>>();
};

}  // namespace lv::webview
