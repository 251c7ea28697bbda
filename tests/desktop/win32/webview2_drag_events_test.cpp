// Drags reported by the page script of the WebView2 engine, driven by web messages of the
// stand-in runtime's pages: they reach the page's listeners as the framework's drag events, and only
// from the document shown. (The stand-in's messages carry no File objects: no paths here; their
// reading is tested against stand-in COM objects in tests/webview.)
#include <gtest/gtest.h>

#include "desktop/win32/stand_in_run.hpp"

namespace lv::testing {
namespace {

TEST(WebView2DragEvents, ReportsFromTheShownDocumentReachTheListeners) {
  const StandInRun run = run_with_stand_in({
      post(1, "plugin:event|listen", {{"event", "drag-drop"}}),
      post(2, "plugin:event|listen", {{"event", "drag-leave"}}),
      "wait-replies 2",
      R"(post {"drag":"drag-drop","x":12,"y":34.5})",
      // From a document the window has left behind: not reported.
      R"(post-from https://foreign.test/index.html {"drag":"drag-leave","x":1,"y":2})",
      // Not a drag report: no event (and no reply, having no call id).
      R"(post {"drag":"drag-drop","x":"12","y":0})",
      post(3, "lv_app_info"),
      "wait-replies 3",
      "user-close",
  });
  EXPECT_TRUE(ended_cleanly(run));

  bool drop_script_added = false;
  for (const Json& call : run.calls("WebView.AddScriptToExecuteOnDocumentCreated"))
    drop_script_added |= call.at("script").get<std::string>().find("postMessageWithAdditionalObjects") != std::string::npos;
  EXPECT_TRUE(drop_script_added);

  std::vector<std::string> delivered;
  for (const Json& call : run.calls("WebView.ExecuteScript")) {
    const std::string script = call.at("script").get<std::string>();
    if (script.find(".deliver(") != std::string::npos) delivered.push_back(script);
  }
  ASSERT_EQ(delivered.size(), 1U);
  EXPECT_NE(delivered[0].find(R"("event":"drag-drop")"), std::string::npos) << delivered[0];
  EXPECT_NE(delivered[0].find(R"("payload":{"paths":[],"position":{"x":12.0,"y":34.5}})"), std::string::npos)
      << delivered[0];
}

}  // namespace
}  // namespace lv::testing
