// The command bridge of the WebView2 engine, driven by web messages of the stand-in runtime's
// pages: who may call, what comes back, in which order, and to which document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "desktop/win32/logo_wait_server.hpp"
#include "desktop/win32/stand_in_run.hpp"
#include "logo/logo_command.hpp"

namespace lv::testing {
namespace {

using ::testing::HasSubstr;

const std::string start_page = std::string(app_origin) + "/index.html";
constexpr std::string_view foreign_page = "https://foreign.test/index.html";

// The reply to call `id` of the document at `document`; null when there is none.
Json reply_to(const std::vector<Json>& replies, int id, std::string_view document) {
  for (const Json& reply : replies) {
    if (reply["id"] == id && reply["document"] == document) return reply["reply"];
  }
  return nullptr;
}

std::string unique_store() { return "stand-in-" + std::to_string(std::random_device()()) + ".json"; }

TEST(WebView2Calls, AppInfoIsAnsweredToTheAppsOwnPagesAndRefusedToOthers) {
  const std::string store = unique_store();
  const Json in_store = {{"path", store}, {"key", "till"}};
  const StandInRun run = run_with_stand_in({
      post(1, "lv_app_info"),
      post(2, "plugin:store|load", {{"path", store}}),
      post(3, "plugin:store|set", {{"path", store}, {"key", "till"}, {"value", 1}}),
      // A message that the runtime reports from another document than the one shown.
      "post-from " + std::string(foreign_page) + " " + call_message(4, "plugin:store|set", {{"path", store}, {"key", "till"}, {"value", 2}}),
      post(5, "plugin:store|get", in_store),
      "wait-replies 4",
      "navigate " + std::string(foreign_page),
      post(1, "lv_app_info"),
      "wait-replies 5",
      "user-close",
  });
  EXPECT_TRUE(ended_cleanly(run));
  const std::vector<Json> replies = run.replies();
  ASSERT_EQ(replies.size(), 5U) << Json(replies).dump();

  const Json info = reply_to(replies, 1, start_page);
  ASSERT_EQ(info["ok"], true) << info.dump();
  EXPECT_EQ(info["value"]["platform"], "windows");
  EXPECT_EQ(info["value"]["name"], "Lumenvale");
  // The call reported from another document ran nothing and got no answer: the store holds the
  // app's value.
  EXPECT_EQ(reply_to(replies, 4, start_page), nullptr);
  EXPECT_EQ(reply_to(replies, 4, foreign_page), nullptr);
  EXPECT_EQ(reply_to(replies, 5, start_page), Json({{"ok", true}, {"value", 1}}));
  // A page of another origin, shown in the window, is refused.
  const Json refused = reply_to(replies, 1, foreign_page);
  EXPECT_EQ(refused["ok"], false) << refused.dump();
  EXPECT_THAT(refused.value("error", ""), HasSubstr("not allowed"));
}

TEST(WebView2Calls, LogoCallsAreAnsweredInTheOrderOfTheCalls) {
  LogoWaitServer server(logo_file());
  ASSERT_TRUE(server.listening());
  const StandInRun run = run_with_stand_in({
      post(1, "lv_rasterize_receipt_logo", {{"url", server.url("/wait/1500/logo.png")}}),
      post(2, "lv_rasterize_receipt_logo", {{"url", server.url("/missing.png")}}),
      post(3, "lv_app_info"),
      "wait-replies 3",
      "user-close",
  });
  EXPECT_TRUE(ended_cleanly(run));
  const std::vector<Json> replies = run.replies();
  ASSERT_EQ(replies.size(), 3U) << Json(replies).dump();
  std::vector<int> logo_order;
  for (const Json& reply : replies) {
    if (reply["id"] != 3) logo_order.push_back(reply["id"]);
  }
  EXPECT_EQ(logo_order, (std::vector<int>{1, 2}));
  // The app information does not wait behind the slow logo.
  EXPECT_EQ(replies.front()["id"], 3) << Json(replies).dump();
  for (const Json& reply : replies) {
    const Json& answer = reply["reply"];
    if (reply["id"] == 1) {
      const std::string logo = logo_file();
      const auto raster = logo::rasterize_image(std::span(reinterpret_cast<const std::uint8_t*>(logo.data()), logo.size()));
      ASSERT_TRUE(raster.has_value());
      EXPECT_EQ(answer, Json({{"ok", true}, {"value", *raster}}));
    } else if (reply["id"] == 2) {
      EXPECT_EQ(answer, Json({{"ok", false}, {"error", "Logo fetch failed with status 404 Not Found"}}));
    } else {
      EXPECT_EQ(answer["value"]["platform"], "windows");
    }
  }
}

TEST(WebView2Calls, ACallOfADocumentLeftBehindGetsNoReply) {
  LogoWaitServer server(logo_file());
  ASSERT_TRUE(server.listening());
  const StandInRun run = run_with_stand_in({
      post(1, "lv_rasterize_receipt_logo", {{"url", server.url("/wait/1500/logo.png")}}),
      // A new document of the same origin, whose calls are numbered afresh.
      "navigate " + start_page,
      post(1, "lv_rasterize_receipt_logo", {{"url", server.url("/missing.png")}}),
      "wait-replies 1",
      "user-close",
  });
  EXPECT_TRUE(ended_cleanly(run));
  // The old document's download goes with it (it may have reached the server first); the new
  // document's call comes after it, and its answer is the only one.
  const std::vector<std::string> requested = server.requested();
  ASSERT_FALSE(requested.empty());
  EXPECT_EQ(requested.back(), "/missing.png");
  EXPECT_LE(requested.size(), 2U);
  const std::vector<Json> replies = run.replies();
  ASSERT_EQ(replies.size(), 1U) << Json(replies).dump();
  EXPECT_EQ(replies[0]["id"], 1);
  EXPECT_EQ(replies[0]["reply"]["ok"], false) << "the old document's logo reached the new one";
  EXPECT_EQ(run.events("DocumentCreated").size(), 2U);
}

}  // namespace
}  // namespace lv::testing
