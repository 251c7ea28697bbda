/*
 * Each run gets a folder of its own for the library, the scenario and the log, and three
 * environment variables lead the app to them. Once the app has ended, the log is parsed into
 * memory, and the queries filter that copy in log order without touching the files again. The
 * message builders produce the text of the steps that go into the scenario.
 */
#include "desktop/win32/stand_in_run.hpp"

#include <fstream>

#include "platform/win32/scoped_win32.hpp"

namespace lv::testing {

namespace {

constexpr DWORD patience_ms = 60000;  // a hang guard, not a measure of speed

std::vector<Json> with(const std::vector<Json>& log, std::string_view key, std::string_view value) {
  std::vector<Json> out;
  for (const Json& line : log) {
    // A line without the key is skipped, so an event never turns up among the calls.
    if (const auto it = line.find(key); it != line.end() && *it == value) out.push_back(line);
  }
  return out;
}

}  // namespace

std::vector<Json> StandInRun::calls(std::string_view name) const { return with(log, "call", name); }

std::vector<Json> StandInRun::events(std::string_view name) const { return with(log, "event", name); }

std::vector<Json> StandInRun::faults() const {
  std::vector<Json> out;
  for (const Json& line : log) {
    if (line.contains("fault")) out.push_back(line);
  }
  return out;
}

std::vector<Json> StandInRun::replies() const {
  std::vector<Json> out;
  for (const Json& call : calls("WebView.PostWebMessageAsJson")) {
    // Two layers of JSON text: the logged "json" string holds the message, whose "reply" is again
    // a string. A missing field throws instead of dropping the reply.
    Json message = Json::parse(call.at("json").get<std::string>());
    const Json reply = Json::parse(message.at("reply").get<std::string>());
    out.push_back({{"id", message.at("id")}, {"reply", reply}, {"document", call.at("document")}});
  }
  return out;
}

StandInRun run_with_stand_in(const std::vector<std::string>& steps) {
  TempFolder folder(L"lumenvale-stand-in");
  const std::filesystem::path library = folder.path() / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
  std::filesystem::create_directories(library.parent_path());
  std::filesystem::copy_file(RUNTIME_STAND_IN_PATH, library);
  const std::filesystem::path scenario = folder.path() / L"scenario.txt";
  const std::filesystem::path log = folder.path() / L"log.jsonl";
  {
    // The block closes the stream, so every step is on disk before the app starts.
    std::ofstream out(scenario, std::ios::binary);
    for (const std::string& step : steps) out << step << '\n';
  }
  // Set before the start: run_watched passes no environment block, so the child inherits this
  // process's variables.
  const ScopedVariable browser{L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.path().native()};
  const ScopedVariable scenario_variable{L"LV_STAND_IN_SCENARIO", scenario.native()};
  const ScopedVariable log_variable{L"LV_STAND_IN_LOG", log.native()};

  StandInRun run{.app = run_watched(LUMENVALE_PATH, L"", patience_ms), .log = {}};
  std::ifstream in(log, std::ios::binary);
  // A log that was never created leaves run.log empty; a line that is not whole JSON throws.
  for (std::string line; std::getline(in, line);) run.log.push_back(Json::parse(line));
  return run;
}

::testing::AssertionResult ended_cleanly(const StandInRun& run) {
  // Checked first, because a run stopped by the watch also has exit code 1.
  if (run.app.timed_out) return ::testing::AssertionFailure() << "the app did not end; its errors: " << run.app.error_output;
  if (run.app.exit_code != 0)
    return ::testing::AssertionFailure() << "exit code " << run.app.exit_code << ": " << run.app.error_output;
  if (run.app.windows_seen != 1) return ::testing::AssertionFailure() << run.app.windows_seen << " windows seen";
  if (const std::vector<Json> faults = run.faults(); !faults.empty())
    return ::testing::AssertionFailure() << "faults: " << Json(faults).dump();
  return ::testing::AssertionSuccess();
}

std::string call_message(int id, std::string_view command, const Json& args) {
  const Json call = {{"cmd", command}, {"args", args}};
  // The inner call travels as a string. dump() without indentation escapes line breaks, so a
  // message always fits on one scenario line.
  return Json{{"id", id}, {"message", call.dump()}}.dump();
}

std::string post(int id, std::string_view command, const Json& args) { return "post " + call_message(id, command, args); }

std::string logo_file() {
  std::string bytes(std::filesystem::file_size(LOGO_PNG_PATH), '\0');
  std::ifstream(LOGO_PNG_PATH, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

}  // namespace lv::testing
