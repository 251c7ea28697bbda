// How the app's window ends, and what it refuses to open, with the WebView2 engine on the
// stand-in runtime.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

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
