// One lumenvale.exe per user and data folder, with the WebView2 engine on the stand-in runtime: a
// second launch brings the first window to the front, restored, and ends with 0 at once; a dead
// instance blocks nothing; a launch during a close waits for it to end.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "desktop/win32/stand_in_run.hpp"
#include "platform/files.hpp"
#include "webview/single_instance.hpp"

namespace lv::testing {
namespace {

namespace fs = std::filesystem;

// The running instance answers once its window is open: its instance window exists then.
bool instance_answers() { return ::FindWindowExW(HWND_MESSAGE, nullptr, L"LumenvaleInstance", nullptr) != nullptr; }

TEST(WebView2Instance, ASecondLaunchBringsTheFirstWindowBackAndEndsWith0) {
  const fs::path go_on = fs::temp_directory_path() / ("lv-instance-" + std::to_string(std::random_device()()));
  StandInRun first;
  std::thread running([&] {
    first = run_with_stand_in({"minimize", "wait-file " + go_on.string(), "report-window", "user-close"});
  });
  for (int i = 0; i < 600 && !instance_answers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const bool answering = instance_answers();

  const auto launched = std::chrono::steady_clock::now();
  const WatchedRun second = run_watched(LUMENVALE_PATH, L"", 30000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - launched);
  std::ofstream(go_on) << "go on";
  running.join();
  fs::remove(go_on);

  ASSERT_TRUE(answering);
  EXPECT_EQ(second.exit_code, 0U) << second.error_output;
  EXPECT_FALSE(second.timed_out);
  EXPECT_EQ(second.windows_seen, 0);
  EXPECT_NE(second.error_output.find("already running"), std::string::npos) << second.error_output;
  std::cerr << "the second launch ended after " << took.count() << " ms\n";

  EXPECT_TRUE(ended_cleanly(first));
  const std::vector<Json> minimized = first.events("Minimized");
  ASSERT_EQ(minimized.size(), 1U);
  EXPECT_EQ(minimized[0]["iconic"], true);
  const std::vector<Json> report = first.events("WindowReport");
  ASSERT_EQ(report.size(), 1U);
  EXPECT_EQ(report[0]["iconic"], false) << report[0].dump();
  EXPECT_EQ(report[0]["foreground"], true) << report[0].dump();
}

// An instance that died holding its mutex leaves it abandoned, which the next launch takes: it
// starts, shows its window and ends as usual.
TEST(WebView2Instance, AnInstanceThatDiedBlocksNothing) {
  StandInRun dead;
  std::thread running([&] { dead = run_with_stand_in({"wait-file " + (fs::temp_directory_path() / "lv-never").string()}); });
  for (int i = 0; i < 600 && !instance_answers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const bool answering = instance_answers();
  DWORD pid = 0;
  ::GetWindowThreadProcessId(::FindWindowW(L"LumenvaleMainWindow", nullptr), &pid);
  const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  const bool killed = process != nullptr && ::TerminateProcess(process, 9) != 0;
  if (process != nullptr) {
    ::WaitForSingleObject(process, 10000);
    ::CloseHandle(process);
  }
  running.join();
  ASSERT_TRUE(answering);
  ASSERT_TRUE(killed);
  EXPECT_EQ(dead.app.exit_code, 9U);

  const StandInRun next = run_with_stand_in({"user-close"});
  EXPECT_TRUE(ended_cleanly(next));
  EXPECT_EQ(next.app.error_output.find("already running"), std::string::npos) << next.app.error_output;
}

// A launch while an instance is closing (its claim still held, its window gone, no longer
// answering) waits for that instance to end, and only then opens its window: never beside it.
TEST(WebView2Instance, ALaunchDuringACloseWaitsForTheClosingInstanceToEnd) {
  std::promise<bool> claimed;
  std::promise<void> close_ends;
  std::thread closing([&claimed, ends = close_ends.get_future()] {
    // The claim a closing instance holds, made by this thread: the mutex is left abandoned when
    // the thread ends, as by a process that ends holding it.
    auto claim = webview::claim_instance(platform::user_data_dir().value() / "com.lumenvale.pos", "Lumenvale",
                                         std::chrono::seconds(5));
    claimed.set_value(claim && *claim != nullptr);
    ends.wait();
  });
  const bool held = claimed.get_future().get();
  StandInRun later;
  std::thread launching([&] {
    if (held) later = run_with_stand_in({"user-close"});
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const bool window_beside = ::FindWindowW(L"LumenvaleMainWindow", nullptr) != nullptr;
  close_ends.set_value();
  closing.join();
  launching.join();

  ASSERT_TRUE(held);
  EXPECT_FALSE(window_beside);
  EXPECT_TRUE(ended_cleanly(later));
  EXPECT_EQ(later.app.error_output.find("already running"), std::string::npos) << later.app.error_output;
}

}  // namespace
}  // namespace lv::testing
