#pragma once
// The one thing an engine (a platform's web view) must provide to the builder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "webview/app_config.hpp"
#include "webview/single_instance.hpp"
#include "webview/window_queries.hpp"
#include "webview/router.hpp"

namespace lv::webview {

struct EngineRun {
  const AppContext& config;
  PageOrigins origins;                      // the engine serves the assets on origins.app
  std::filesystem::path data_dir;           // the engine keeps its web storage below this
  // Builds the router once the engine's window and web view exist, for the built-in plugins.
  std::function<std::unique_ptr<Router>(WindowQueries&, WebViewControl&)> make_router;
  // Reports one of the framework's own events (see drop_events.hpp) to the page's listeners; usable
  // once make_router has run.
  std::function<void(const std::string& event, const Json& payload)> emit_event;
  // The document the engine showed has gone (see DocumentTracker::committed): its calls and
  // listeners go with it. Called on the main thread, after the next one is committed.
  std::function<void(std::uint64_t document)> page_gone;
  // The user's session ends and the system may end the process as soon as the engine has answered
  // it: what the app keeps (the stores) is written before this returns. The engine then closes
  // the window as a user would.
  std::function<void()> session_ending;
  // This process's claim on the data folder: once the window is open, a later launch brings it to
  // the front through it.
  InstanceClaim& instance;
};

// Where the window's first page is loaded from: the development server when the build names one,
// else the application's own origin.
std::string start_address(const EngineRun& run);

// The application's own origin on this engine, from which its assets are served.
std::string app_origin(const AppIdentity& identity);

// Schedules a task on the thread that runs the event loop; safe to call from any thread.
void post_to_main_thread(std::function<void()> task);

// How the event loop ended: the window was closed, or the engine gave up on a browser that kept
// dying after telling the user (browser_recovery.hpp).
enum class EngineEnd { closed, browser_lost };

// Opens the window and runs the event loop until the window is closed or the engine gives up.
Result<EngineEnd> run_engine(const EngineRun& run);

}  // namespace lv::webview
