// lumenvale.exe on a machine without the WebView2 runtime, as Wine is: it must end with 101 and
// a message, showing no window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "desktop/win32/watched_run.hpp"
#include "platform/win32/scoped_win32.hpp"

namespace lv::testing {
namespace {

constexpr DWORD patience_ms = 30000;  // a hang guard, not a measure of speed
constexpr std::string_view stop_message = "error while running Lumenvale: ";

TEST(WindowWatch, SeesTheWindowOfAProgramThatShowsOne) {
  const WatchedRun run = run_watched(WINDOW_PROBE_PATH, L"", patience_ms);
  EXPECT_EQ(run.exit_code, 0U);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.windows_seen, 1);
}

struct StartCase {
  const char* name;
  const wchar_t* arguments;
  bool loader_beside;      // run the built program, with WebView2Loader.dll beside it
  std::string_view cause;  // what the message says after the stop message
  friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class AppStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(AppStart, EndsWith101AndAMessageAndShowsNoWindow) {
  const StartCase& c = GetParam();
  std::filesystem::path program = LUMENVALE_PATH;
  TempFolder alone(L"lumenvale-alone");
  if (!c.loader_beside) {
    std::filesystem::copy_file(program, alone.path() / program.filename());
    program = alone.path() / program.filename();
  }
  const WatchedRun run = run_watched(program, c.arguments, patience_ms);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 101U);
  EXPECT_EQ(run.windows_seen, 0);
  EXPECT_TRUE(run.error_output.starts_with(stop_message)) << run.error_output;
  EXPECT_EQ(run.error_output.substr(stop_message.size(), c.cause.size()), c.cause) << run.error_output;
  EXPECT_TRUE(run.error_output.ends_with("\n")) << "one whole line: " << run.error_output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppStart,
    ::testing::Values(StartCase{"NoRuntime", L"", true, "no usable WebView2 runtime: "},
                      StartCase{"ArgumentsChangeNothing", L"--devtools http://evil.test/ /S", true,
                                "no usable WebView2 runtime: "},
                      StartCase{"NoLoaderBeside", L"", false, "cannot load "}),
    [](const ::testing::TestParamInfo<StartCase>& param) { return std::string(param.param.name); });

// The app leaves WEBVIEW2_BROWSER_EXECUTABLE_FOLDER as it finds it: a runtime in the folder it
// names is the one the loader tries. The stand-in runtime there, given no scenario, offers nothing.
TEST(AppStartBrowserFolder, AGivenFolderIsTheOneTried) {
  TempFolder folder(L"lumenvale-browser");
  const std::filesystem::path library = folder.path() / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
  std::filesystem::create_directories(library.parent_path());
  std::filesystem::copy_file(RUNTIME_STAND_IN_PATH, library);
  const std::filesystem::path log = folder.path() / L"log.jsonl";
  ScopedVariable log_variable{L"LV_STAND_IN_LOG", log.native()};
  ScopedVariable no_scenario{L"LV_STAND_IN_SCENARIO", std::nullopt};

  {
    ScopedVariable unset{L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", std::nullopt};
    const WatchedRun run = run_watched(LUMENVALE_PATH, L"", patience_ms);
    EXPECT_EQ(run.exit_code, 101U);
    EXPECT_FALSE(std::filesystem::exists(log)) << "tried a runtime nobody named";
  }
  ScopedVariable named{L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.path().native()};
  const WatchedRun run = run_watched(LUMENVALE_PATH, L"", patience_ms);
  EXPECT_EQ(run.exit_code, 101U);
  EXPECT_EQ(run.windows_seen, 0);
  EXPECT_TRUE(run.error_output.starts_with(stop_message)) << run.error_output;
  std::ifstream in(log);
  std::string first_line;
  std::getline(in, first_line);
  EXPECT_THAT(first_line, ::testing::HasSubstr("\"call\":\"CreateWebViewEnvironmentWithOptionsInternal\""))
      << "the runtime in the named folder was not tried: " << run.error_output;
}

}  // namespace
}  // namespace lv::testing
