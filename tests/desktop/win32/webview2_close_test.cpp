// How the app's window ends, and what it refuses to open, with the WebView2 engine on the
// stand-in runtime.
#include <winsock2.h>  // before windows.h, for the logo server
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "desktop/win32/logo_wait_server.hpp"
#include "desktop/win32/stand_in_run.hpp"
#include "platform/files.hpp"

namespace lv::testing {
namespace {

std::filesystem::path stores_folder() { return platform::user_data_dir().value() / "com.lumenvale.pos" / "stores"; }

Json read_json(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Json::parse(in, nullptr, /*allow_exceptions=*/false);
}

TEST(WebView2Close, ClosingTheWindowEndsWith0AndLeavesTheStoresOnDisk) {
  const std::string seed = std::to_string(std::random_device()());
  const std::string saved = "stand-in-saved-" + seed + ".json";
  const std::string unsaved = "stand-in-unsaved-" + seed + ".json";
  const StandInRun run = run_with_stand_in({
      post(1, "plugin:store|load", {{"path", saved}}),
      post(2, "plugin:store|set", {{"path", saved}, {"key", "till"}, {"value", "7"}}),
      post(3, "plugin:store|save", {{"path", saved}}),
      // Set but never saved by the page: written when the app ends.
      post(4, "plugin:store|load", {{"path", unsaved}}),
      post(5, "plugin:store|set", {{"path", unsaved}, {"key", "theme"}, {"value", "dark"}}),
      "wait-replies 5",
      "user-close",
  });
  EXPECT_TRUE(ended_cleanly(run));
  for (const Json& reply : run.replies()) EXPECT_EQ(reply["reply"]["ok"], true) << reply.dump();
  EXPECT_EQ(run.calls("Controller.Close").size(), 1U);
  EXPECT_EQ(read_json(stores_folder() / saved), Json({{"till", "7"}}));
  EXPECT_EQ(read_json(stores_folder() / unsaved), Json({{"theme", "dark"}}));
  std::filesystem::remove(stores_folder() / saved);
  std::filesystem::remove(stores_folder() / unsaved);
}

// As Windows ends a session (a shutdown, a logout): it asks the app's window, then tells it the
// session ends, and may end the process as soon as the window has answered. The stores are on disk
// by then, and the app ends as on a close, a download still running or not.
TEST(WebView2Close, TheSessionEndingWritesTheStoresBeforeTheWindowAnswersAndEndsTheApp) {
  const std::string seed = std::to_string(std::random_device()());
  const std::string unsaved = "stand-in-session-" + seed + ".json";
  const std::string marker = "stand-in-session-marker-" + seed + ".json";
  LogoWaitServer logo("");
  ASSERT_TRUE(logo.listening());
  StandInRun run;
  std::thread running([&] {
    run = run_with_stand_in({
        "post " + call_message(1, "lv_rasterize_receipt_logo", {{"url", logo.url("/wait/6000/logo.png")}}),
        "post " + call_message(2, "plugin:store|load", {{"path", unsaved}}),
        "post " + call_message(3, "plugin:store|set", {{"path", unsaved}, {"key", "drawer"}, {"value", 7}}),
        // Saved by the page: once it is on disk, the set before it is done.
        "post " + call_message(4, "plugin:store|load", {{"path", marker}}),
        "post " + call_message(5, "plugin:store|save", {{"path", marker}}),
    });
  });
  const auto waited = [](auto done) {
    for (int i = 0; i < 600 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
  };
  const bool called = waited([&] {
    return std::filesystem::exists(stores_folder() / marker) && !logo.requested().empty();
  });
  HWND window = ::FindWindowW(L"LumenvaleMainWindow", nullptr);
  const bool unsaved_before = std::filesystem::exists(stores_folder() / unsaved);
  DWORD_PTR may_end = FALSE;
  const bool asked = ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 20000, &may_end) != 0;
  DWORD_PTR ignored = 0;
  const bool told = ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_BLOCK, 20000, &ignored) != 0;
  // Read before the app may end: the system could end it now.
  const Json stored = read_json(stores_folder() / unsaved);
  const auto answered = std::chrono::steady_clock::now();
  running.join();
  const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - answered);
  std::filesystem::remove(stores_folder() / unsaved);
  std::filesystem::remove(stores_folder() / marker);

  ASSERT_TRUE(called) << "the page's calls did not arrive";
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(unsaved_before);
  EXPECT_TRUE(asked);
  EXPECT_EQ(may_end, static_cast<DWORD_PTR>(TRUE));
  EXPECT_TRUE(told);
  EXPECT_EQ(stored, Json({{"drawer", 7}}));
  EXPECT_TRUE(ended_cleanly(run));
  EXPECT_EQ(run.calls("Controller.Close").size(), 1U);
  std::cerr << "the app ended " << ended.count() << " ms after the window answered the session's end\n";
  // The download was given up, not waited for: the app ends within its close bound.
  EXPECT_LT(ended, std::chrono::seconds(5));
}

TEST(WebView2Close, APageAskingForANewWindowGetsNone) {
  const StandInRun run = run_with_stand_in({"new-window https://shop.example/help", "user-close"});
  EXPECT_TRUE(ended_cleanly(run));  // which includes: one window only
  const std::vector<Json> requests = run.events("NewWindowRequested");
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0]["handled"], true);
  EXPECT_EQ(requests[0]["window_opened"], false);
}

TEST(WebView2Close, APageClosingItselfEndsTheAppWith0) {
  const StandInRun run = run_with_stand_in({"page-close"});
  EXPECT_TRUE(ended_cleanly(run));
  ASSERT_EQ(run.events("WindowCloseRequested").size(), 1U);
  EXPECT_EQ(run.events("WindowCloseRequested")[0]["handlers"], true);
  EXPECT_EQ(run.calls("Controller.Close").size(), 1U);
}

}  // namespace
}  // namespace lv::testing
