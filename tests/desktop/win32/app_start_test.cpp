// lumenvale.exe on a machine without the WebView2 runtime, as Wine is: it must show a message box
// with the reason and what to do, write the reason to standard error and its log, and end with 101
// once the box is closed, showing no other window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "desktop/win32/watched_run.hpp"
#include "platform/win32/scoped_win32.hpp"
#include "shell/app_identity.hpp"

namespace lv::testing {
namespace {

constexpr DWORD patience_ms = 30000;  // a hang guard, not a measure of speed
constexpr std::string_view stop_message = "error while running Lumenvale: ";

std::string log_text() {
  auto folder = shell::log_folder();
  if (!folder) return {};
  std::ifstream in(*folder / shell::log_file_name, std::ios::binary);
  // Copied through the stream buffer: GCC 12 at -O3 takes a string built from stream iterators
  // for a possible null dereference.
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A run of the app and what it added to its log (which other runs of the prefix share).
struct LoggedRun {
  WatchedRun run;
  std::string log;
};

LoggedRun run_logged(const std::filesystem::path& program, const std::wstring& arguments) {
  const std::string before = log_text();
  LoggedRun logged{.run = run_watched(program, arguments, patience_ms), .log = log_text()};
  if (logged.log.starts_with(before)) logged.log.erase(0, before.size());
  return logged;
}

// The one message box a failed start shows: the product's title, the reason, no source location.
::testing::AssertionResult shows_failure_box(const WatchedRun& run, std::string_view cause) {
  if (run.message_boxes.size() != 1) return ::testing::AssertionFailure() << run.message_boxes.size() << " message boxes";
  const MessageBoxSeen& box = run.message_boxes.front();
  if (box.title != "Lumenvale") return ::testing::AssertionFailure() << "title " << box.title;
  if (!box.text.starts_with("Lumenvale could not start.\n") || box.text.find(cause) == std::string::npos ||
      box.text.find(".cpp:") != std::string::npos)
    return ::testing::AssertionFailure() << "text " << box.text;
  return ::testing::AssertionSuccess();
}

TEST(WindowWatch, SeesTheWindowOfAProgramThatShowsOne) {
  const WatchedRun run = run_watched(WINDOW_PROBE_PATH, L"", patience_ms);
  EXPECT_EQ(run.exit_code, 0U);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.windows_seen, 1);
}

struct StartCase {
  const char* name;
  const wchar_t* arguments;
  bool loader_beside;       // run the built program, with WebView2Loader.dll beside it
  std::string_view cause;   // what the message says after the stop message
  std::string_view advice;  // what the box tells the user to do
  friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class AppStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(AppStart, ShowsTheReasonInABoxLogsItAndEndsWith101) {
  const StartCase& c = GetParam();
  std::filesystem::path program = LUMENVALE_PATH;
  TempFolder alone(L"lumenvale-alone");
  if (!c.loader_beside) {
    std::filesystem::copy_file(program, alone.path() / program.filename());
    program = alone.path() / program.filename();
  }
  const auto [run, log] = run_logged(program, c.arguments);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 101U);
  EXPECT_EQ(run.windows_seen, 0);
  EXPECT_TRUE(shows_failure_box(run, c.cause));
  ASSERT_EQ(run.message_boxes.size(), 1U);
  EXPECT_THAT(run.message_boxes.front().text, ::testing::HasSubstr(c.advice));
  EXPECT_TRUE(run.error_output.starts_with(stop_message)) << run.error_output;
  EXPECT_EQ(run.error_output.substr(stop_message.size(), c.cause.size()), c.cause) << run.error_output;
  EXPECT_TRUE(run.error_output.ends_with("\n")) << "one whole line: " << run.error_output;
  // The log has the reason with the source location the box leaves out.
  EXPECT_THAT(log, ::testing::HasSubstr("start failed: " + std::string(stop_message) + std::string(c.cause)));
  EXPECT_THAT(log, ::testing::ContainsRegex("at \\S+\\.cpp:\\d+"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppStart,
    ::testing::Values(StartCase{"NoRuntime", L"", true, "no usable WebView2 runtime: ",
                                "Install the Microsoft Edge WebView2 Runtime"},
                      StartCase{"ArgumentsChangeNothing", L"--devtools http://evil.test/ /S", true,
                                "no usable WebView2 runtime: ", "Install the Microsoft Edge WebView2 Runtime"},
                      StartCase{"NoLoaderBeside", L"", false, "cannot load ", "install Lumenvale again"}),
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
  EXPECT_TRUE(shows_failure_box(run, "no usable WebView2 runtime: "));
  EXPECT_TRUE(run.error_output.starts_with(stop_message)) << run.error_output;
  std::ifstream in(log);
  std::string first_line;
  std::getline(in, first_line);
  EXPECT_THAT(first_line, ::testing::HasSubstr("\"call\":\"CreateWebViewEnvironmentWithOptionsInternal\""))
      << "the runtime in the named folder was not tried: " << run.error_output;
}

}  // namespace
}  // namespace lv::testing
