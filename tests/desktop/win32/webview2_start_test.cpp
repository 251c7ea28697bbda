// The WebView2 engine's start against the stand-in runtime: the settings, resource filter, page
// scripts and start page it gives the web view, and the web view's bounds in the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "desktop/win32/stand_in_run.hpp"
#include "platform/files.hpp"
#include "platform/platform.hpp"
#include "platform/win32/scoped_win32.hpp"

namespace lv::testing {
namespace {

using ::testing::IsEmpty;

// Where in the log the first line with key = value is; the log's size when there is none.
std::size_t first(const std::vector<Json>& log, std::string_view key, std::string_view value) {
  const auto it = std::ranges::find_if(log, [&](const Json& line) { return line.value(key, "") == value; });
  return static_cast<std::size_t>(it - log.begin());
}

struct SettingCase {
  const char* name;
  bool on;
  friend void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }
};

class WebView2Start : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run_ = new StandInRun(run_with_stand_in({"user-close"})); }
  static void TearDownTestSuite() { delete run_; }
  static const StandInRun& run() { return *run_; }

 private:
  static inline StandInRun* run_ = nullptr;
};

TEST_F(WebView2Start, RunsUntilTheWindowIsClosed) { EXPECT_TRUE(ended_cleanly(run())); }

TEST_F(WebView2Start, AsksForTheRuntimeWithTheAppsDataFolder) {
  const std::vector<Json> starts = run().calls("CreateWebViewEnvironmentWithOptionsInternal");
  ASSERT_EQ(starts.size(), 1U);
  const auto local = platform::user_data_dir();
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(starts[0]["user_data_folder"], platform::path_text(*local / "com.lumenvale.pos"));
}

TEST_F(WebView2Start, SettingsAreTheWindowRecordsBeforeTheFirstDocument) {
  const std::vector<Json> closed = run().events("Closed");
  ASSERT_EQ(closed.size(), 1U);
  // The settings as the app left them: the runtime's defaults where it set nothing.
  const Json& settings = closed[0]["settings"];
  for (const SettingCase& c : {SettingCase{"IsScriptEnabled", true}, SettingCase{"IsWebMessageEnabled", true},
                               SettingCase{"IsZoomControlEnabled", false}, SettingCase{"AreDefaultContextMenusEnabled", true},
                               SettingCase{"AreDevToolsEnabled", false}})
    EXPECT_EQ(settings.at(c.name), c.on) << c.name;
  EXPECT_EQ(closed[0]["allow_external_drop"], true);
  // No document ever showed with other settings: each change came before the start page.
  const std::size_t navigate = first(run().log, "call", "WebView.Navigate");
  for (std::size_t at = 0; at < run().log.size(); ++at) {
    const std::string call = run().log[at].value("call", "");
    if (call.starts_with("Settings.put_") || call == "Controller.put_AllowExternalDrop") {
      EXPECT_LT(at, navigate) << call;
    }
  }
}

TEST_F(WebView2Start, AnswersEveryRequestOfItsOriginFromTheStartOn) {
  const std::vector<Json> filters = run().calls("WebView.AddWebResourceRequestedFilter");
  ASSERT_EQ(filters.size(), 1U);
  EXPECT_EQ(filters[0]["uri"], std::string(app_origin) + "/*");
  EXPECT_EQ(filters[0]["context"], "all");
  const std::size_t navigate = first(run().log, "call", "WebView.Navigate");
  EXPECT_LT(first(run().log, "call", "WebView.AddWebResourceRequestedFilter"), navigate);
  EXPECT_LT(first(run().log, "call", "WebView.add_WebResourceRequested"), navigate);
  EXPECT_LT(first(run().log, "call", "WebView.add_WebMessageReceived"), navigate);
}

TEST_F(WebView2Start, OpensTheStartPageWithTheBridgeInIt) {
  const std::vector<Json> navigations = run().calls("WebView.Navigate");
  ASSERT_EQ(navigations.size(), 1U);
  EXPECT_EQ(navigations[0]["uri"], std::string(app_origin) + "/index.html");
  const std::vector<Json> documents = run().events("DocumentCreated");
  ASSERT_EQ(documents.size(), 1U);
  // The bridge's script, which defines window.lumenvale on the engine's message port, and the
  // plugins' scripts run in every document.
  const std::vector<Json> scripts = run().calls("WebView.AddScriptToExecuteOnDocumentCreated");
  ASSERT_THAT(scripts, ::testing::Not(IsEmpty()));
  EXPECT_EQ(documents[0]["page_scripts_run"], scripts.size());
  const std::string bridge = scripts[0]["script"];
  EXPECT_THAT(bridge, ::testing::HasSubstr("var name = \"lumenvale\""));
  EXPECT_THAT(bridge, ::testing::HasSubstr("window.chrome.webview"));
}

// The system's DPI, as each program reads it when it starts.
std::string dpi_value(std::uint32_t dpi) { return {reinterpret_cast<const char*>(&dpi), sizeof dpi}; }

TEST(WebView2Bounds, FollowTheClientAreaAt144DpiAndAfterAMoveToAnotherDpi) {
  StandInRun run;
  {
    ScopedUserRegistryValue pixels{L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, dpi_value(144)};
    run = run_with_stand_in({"dpi 192", "user-close"});
  }
  EXPECT_TRUE(ended_cleanly(run));
  const std::vector<Json> bounds = run.calls("Controller.put_Bounds");
  ASSERT_THAT(bounds, ::testing::Not(IsEmpty()));
  // Each time the whole client area, in device pixels.
  for (const Json& call : bounds) EXPECT_EQ(call["bounds"], call["client"]) << call.dump();
  // At the start: the window's least size, 1024 x 640 logical pixels at a scale of 1.5, since
  // Wine's 1024 x 768 screen has no room for more.
  EXPECT_EQ(bounds.front()["dpi"], 144);
  EXPECT_EQ(bounds.front()["bounds"], Json::array({0, 0, 1536, 960}));
  // Then on a monitor of 192 DPI the web view takes the larger client area.
  const std::vector<Json> moves = run.events("DpiChanged");
  ASSERT_EQ(moves.size(), 1U);
  EXPECT_NE(moves[0]["client"], bounds.front()["client"]);
  EXPECT_EQ(bounds.back()["bounds"], moves[0]["client"]);
}

}  // namespace
}  // namespace lv::testing
