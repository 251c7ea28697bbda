// The WebView2 engine on the stand-in runtime when the runtime's processes fail: each kind of
// failure gets its remedy, calls of the lost page are never answered into the new one, the bound
// holds, and the keyboard goes to the page whenever the window gets it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "desktop/win32/logo_wait_server.hpp"
#include "desktop/win32/stand_in_run.hpp"
#include "platform/files.hpp"

namespace lv::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string start_page = std::string(app_origin) + "/index.html";

// The app's calls of `name` logged after the step `verb` (its `nth` occurrence, from 0) and before
// the step that follows it.
std::vector<Json> calls_after_step(const StandInRun& run, std::string_view verb, std::string_view name, int nth = 0) {
  std::vector<Json> out;
  bool inside = false;
  for (const Json& line : run.log) {
    if (line.contains("step")) {
      if (inside) break;
      inside = line["step"] == verb && nth-- == 0;
    } else if (inside && line.value("call", "") == name) {
      out.push_back(line);
    }
  }
  return out;
}

TEST(WebView2Recovery, EachKindOfFailureGetsItsRemedyAndCallsOfTheLostPageAreNeverAnswered) {
  struct Case {
    const char* step;
    bool new_browser;  // else the page is reloaded in the same web view
  };
  for (const Case& c : {Case{"browser-exits", true}, Case{"render-exits", false}, Case{"render-unresponsive", false}}) {
    SCOPED_TRACE(c.step);
    LogoWaitServer server(logo_file());
    ASSERT_TRUE(server.listening());
    const StandInRun run = run_with_stand_in({
        // A slow call of the page that is lost, and the same call id in the page after it.
        post(1, "lv_rasterize_receipt_logo", {{"url", server.url("/wait/1500/logo.png")}}),
        c.step,
        post(1, "lv_app_info"),
        // Logo calls are answered in order: once this one is, the lost page's reply has come and gone.
        post(2, "lv_rasterize_receipt_logo", {{"url", server.url("/missing.png")}}),
        "wait-replies 2",
        "user-close",
    });
    // Which includes: nothing called on a dead web view, one window, exit code 0.
    EXPECT_TRUE(ended_cleanly(run));
    // The lost page's download goes with its page (it may have reached the server first); the next
    // page's call comes after it.
    const std::vector<std::string> requested = server.requested();
    ASSERT_FALSE(requested.empty());
    EXPECT_EQ(requested.back(), "/missing.png");
    EXPECT_LE(requested.size(), 2U);

    const std::size_t browsers = c.new_browser ? 2 : 1;
    EXPECT_EQ(run.calls("CreateWebViewEnvironmentWithOptionsInternal").size(), browsers);
    EXPECT_EQ(run.calls("Environment.CreateCoreWebView2Controller").size(), browsers);
    EXPECT_EQ(run.calls("Controller.Close").size(), browsers);  // the dead one's, and at the end
    EXPECT_EQ(run.calls("WebView.Reload").size(), c.new_browser ? 0U : 1U);
    // The new browser is set up like the first: the same settings, filter and page scripts, all in
    // place for its start page.
    EXPECT_EQ(run.calls("Settings.put_AreDevToolsEnabled").size(), browsers);
    EXPECT_EQ(run.calls("WebView.AddWebResourceRequestedFilter").size(), browsers);
    const std::vector<Json> scripts = run.calls("WebView.AddScriptToExecuteOnDocumentCreated");
    ASSERT_EQ(scripts.size() % browsers, 0U);
    for (std::size_t i = 0; i < scripts.size() / browsers; ++i)
      EXPECT_EQ(scripts[i]["script"], scripts[scripts.size() - scripts.size() / browsers + i]["script"]);
    const std::vector<Json> documents = run.events("DocumentCreated");
    ASSERT_EQ(documents.size(), 2U);
    for (const Json& document : documents) {
      EXPECT_EQ(document["uri"], start_page);
      EXPECT_EQ(document["page_scripts_not_yet_in_place"], 0);
      EXPECT_EQ(document["page_scripts_run"], scripts.size() / browsers);
    }

    // Only the new page's calls are answered, into the new page.
    const std::vector<Json> replies = run.replies();
    ASSERT_EQ(replies.size(), 2U) << Json(replies).dump();
    for (const Json& call : run.calls("WebView.PostWebMessageAsJson")) EXPECT_EQ(call["document_serial"], 2);
    EXPECT_EQ(replies[0]["id"], 1);
    EXPECT_EQ(replies[0]["reply"]["value"]["platform"], "windows") << "the lost page's logo reached the new page";
    EXPECT_EQ(replies[1]["id"], 2);
    EXPECT_EQ(replies[1]["reply"]["ok"], false);
  }
}

TEST(WebView2Recovery, AFourthFailureWithinAMinuteEndsTheAppWithItsMessageAndTheStoresSaved) {
  const std::string store = "stand-in-recovery-" + std::to_string(std::random_device()()) + ".json";
  const StandInRun run = run_with_stand_in({
      post(1, "plugin:store|load", {{"path", store}}),
      post(2, "plugin:store|set", {{"path", store}, {"key", "till"}, {"value", 3}}),
      "wait-replies 2",
      "browser-exits",
      "render-exits",
      "render-unresponsive",
      post(3, "lv_app_info"),
      "wait-replies 3",
      "render-exits",
  });
  EXPECT_FALSE(run.app.timed_out);
  EXPECT_EQ(run.app.exit_code, 102U) << run.app.error_output;
  EXPECT_TRUE(run.faults().empty()) << Json(run.faults()).dump();
  EXPECT_EQ(run.replies().back()["reply"]["value"]["name"], "Lumenvale");
  // Three recoveries, then the message over the window, then the end.
  EXPECT_EQ(run.calls("Environment.CreateCoreWebView2Controller").size(), 2U);
  EXPECT_EQ(run.calls("WebView.Reload").size(), 2U);
  EXPECT_EQ(run.events("DocumentCreated").size(), 4U);
  EXPECT_EQ(run.app.windows_seen, 1);
  ASSERT_EQ(run.app.message_boxes.size(), 1U);
  EXPECT_EQ(run.app.message_boxes[0].title, "Lumenvale must close");
  EXPECT_THAT(run.app.message_boxes[0].text,
              StartsWith("The page of Lumenvale stopped working 4 times within a minute (the "
                         "last time: the page's process ended)."));
  EXPECT_THAT(run.app.message_boxes[0].text, HasSubstr("update the WebView2 Runtime"));
  EXPECT_THAT(run.app.error_output, HasSubstr("Lumenvale: the page's process ended again; giving up"));
  // The stores are written as at a normal close.
  const std::filesystem::path file = platform::user_data_dir().value() / "com.lumenvale.pos" / "stores" / store;
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(Json::parse(in, nullptr, false), Json({{"till", 3}}));
  in.close();
  std::filesystem::remove(file);
}

TEST(WebView2Focus, TheKeyboardGoesToThePageWhenTheWindowIsActivatedOrFocusedAndAfterARecovery) {
  const StandInRun run = run_with_stand_in({"activate", "focus", "render-exits", "browser-exits", "user-close"});
  EXPECT_TRUE(ended_cleanly(run));
  ASSERT_EQ(run.events("Activated").size(), 1U);
  EXPECT_EQ(run.events("Activated")[0]["was_deactivated"], true);
  EXPECT_EQ(run.events("Activated")[0]["parent_active"], true);
  ASSERT_EQ(run.events("Focused").size(), 1U);
  EXPECT_EQ(run.events("Focused")[0]["was_unfocused"], true);
  for (const char* step : {"activate", "focus", "render-exits", "browser-exits"}) {
    SCOPED_TRACE(step);
    const std::vector<Json> moves = calls_after_step(run, step, "Controller.MoveFocus");
    ASSERT_FALSE(moves.empty());
    for (const Json& move : moves) {
      // The page's own focused element keeps the focus: never a move to its first or last element.
      EXPECT_EQ(move["reason"], "programmatic");
      EXPECT_EQ(move["parent_active"], true);
    }
  }
}

}  // namespace
}  // namespace lv::testing
