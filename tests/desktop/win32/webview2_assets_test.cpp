// The app's own origin served by the WebView2 engine, as pages of the stand-in runtime ask for
// it: each answer compared with the app's embedded files and content policy.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "desktop/win32/stand_in_run.hpp"
#include "shell/app_context.hpp"
#include "shell/asset_table.hpp"

namespace lv::testing {
namespace {

// The first embedded file whose path ends so ("/assets/index-<hash>.js").
std::string embedded_path(std::string_view ending) {
  for (const shell::EmbeddedAsset& file : shell::embedded_assets().files) {
    if (file.path.ends_with(ending)) return std::string(file.path);
  }
  return {};
}

struct AssetCase {
  const char* name;
  std::string uri;
  const char* context;                 // the kind of request the page makes
  std::optional<std::string> served;   // the embedded file the app answers with; none: not the app's to answer
  const char* content_type = "";
  friend void PrintTo(const AssetCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<AssetCase> cases() {
  const std::string origin(app_origin);
  return {
      {"Root", origin + "/", "document", "/index.html", "text/html"},
      {"EntryDocument", origin + "/index.html", "document", "/index.html", "text/html"},
      {"Script", origin + embedded_path(".js"), "script", embedded_path(".js"), "text/javascript"},
      {"ThemeBootstrap", origin + "/theme-bootstrap.js", "script", "/theme-bootstrap.js", "text/javascript"},
      {"StyleSheet", origin + embedded_path(".css"), "stylesheet", embedded_path(".css"), "text/css"},
      // A path that names no file is a page of the front end's own: the entry document.
      {"UnknownPath", origin + "/settings/printers", "document", "/index.html", "text/html"},
      {"ForeignOrigin", "https://foreign.test/assets/app.js", "script", std::nullopt},
      {"OtherPortOfTheHost", "http://lumenvale.localhost:8080/index.html", "document", std::nullopt},
      {"HostInsideAnother", "http://lumenvale.localhost.foreign.test/index.html", "document", std::nullopt},
  };
}

class WebView2Assets : public ::testing::TestWithParam<AssetCase> {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::string> steps;
    for (const AssetCase& c : cases()) steps.push_back("request " + std::string(c.context) + " " + c.uri);
    steps.emplace_back("user-close");
    run_ = new StandInRun(run_with_stand_in(steps));
  }
  static void TearDownTestSuite() { delete run_; }
  static const StandInRun& run() { return *run_; }

 private:
  static inline StandInRun* run_ = nullptr;
};

TEST_P(WebView2Assets, AreAnsweredByTheAppOnlyOnItsOwnOrigin) {
  const AssetCase& c = GetParam();
  ASSERT_TRUE(ended_cleanly(run()));
  const webview::AppContext app = shell::build_app_context();
  // The start page's request comes first; then the cases' requests, in order.
  const std::vector<Json> requests = run().events("WebResourceRequested");
  ASSERT_EQ(requests.size(), cases().size() + 1);
  const Json* request = nullptr;
  for (std::size_t i = 1; i < requests.size(); ++i) {
    if (requests[i]["uri"] == c.uri) request = &requests[i];
  }
  ASSERT_NE(request, nullptr) << c.uri;
  if (!c.served) {
    EXPECT_EQ((*request)["answered_by"], "network");
    return;
  }
  ASSERT_EQ((*request)["answered_by"], "app");
  const Json& response = (*request)["response"];
  const std::optional<webview::Asset> file = app.assets(*c.served);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(response["status"], 200);
  EXPECT_EQ(response["reason"], "OK");
  EXPECT_EQ(response["body"], file->bytes);
  Json expected_headers = Json::array({Json::array({"Content-Type", c.content_type})});
  if (std::string_view(c.content_type) == "text/html") expected_headers.push_back({"Content-Security-Policy", app.content_policy});
  EXPECT_EQ(response["headers"], expected_headers);
}

INSTANTIATE_TEST_SUITE_P(Requests, WebView2Assets, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<AssetCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lv::testing
