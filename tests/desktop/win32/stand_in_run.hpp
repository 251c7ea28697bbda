#pragma once
// lumenvale.exe run against the stand-in runtime: the library put where the SDK's loader looks in
// a browser folder of its own, the scenario written to a file, the app watched until it ends, and
// the runtime's log read back, one JSON object a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/reply.hpp"
#include "desktop/win32/watched_run.hpp"

namespace lv::testing {

struct StandInRun {
  WatchedRun app;
  std::vector<Json> log;

  // The app's calls of one method ("Settings.put_IsScriptEnabled"), in order.
  std::vector<Json> calls(std::string_view name) const;
  // What the runtime did of one kind ("WebResourceRequested"), in order.
  std::vector<Json> events(std::string_view name) const;
  // What the real runtime would refuse or the scenario could not play.
  std::vector<Json> faults() const;
  // The web messages the app posted to the pages, each as {"id":..., "reply":{...}, "document":...}
  // with the reply text read as JSON.
  std::vector<Json> replies() const;
};

// Runs the app with the scenario's steps (see the stand-in's scenario.hpp), with at most a minute
// for the whole run.
StandInRun run_with_stand_in(const std::vector<std::string>& steps);

// The app ended by itself with exit code 0, having shown its one window, and the runtime saw
// nothing that the real one would refuse.
::testing::AssertionResult ended_cleanly(const StandInRun& run);

// The web message that the app's page script posts for invoke(command, args).
std::string call_message(int id, std::string_view command, const Json& args = Json::object());

// The scenario step in which the page shown posts that message.
std::string post(int id, std::string_view command, const Json& args = Json::object());

// The logo the tests' servers hand out: the app's 32x32 icon as PNG, read from the source tree.
std::string logo_file();

// The app's own origin on Windows.
inline constexpr std::string_view app_origin = "http://lumenvale.localhost";

}  // namespace lv::testing
