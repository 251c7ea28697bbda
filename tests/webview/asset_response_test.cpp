/*
 * Checks how a request URI turns into an answer made from the app's own assets. path_of is tested
 * alone, since it only cuts the path out of the text; asset_response gets a settings object, the
 * app's origin and a whole URI. The fixture's lookup function takes a path and gives an asset or
 * nothing.
 */
#include "webview/asset_response.hpp"

#include <gtest/gtest.h>

#include "webview/origin.hpp"

namespace lv::webview {
namespace {

TEST(PathOf, Cases) {
  struct Case {
    std::string_view uri, path;
  };
  for (const Case& c : {Case{"http://lumenvale.localhost/index.html", "/index.html"},
                        Case{"http://lumenvale.localhost", "/"}, Case{"http://lumenvale.localhost?x=1", "/"},
                        Case{"http://lumenvale.localhost/#top", "/"},
                        Case{"http://lumenvale.localhost/assets/a.js?v=2#x", "/assets/a.js"},
                        Case{"http://lumenvale.localhost/a%20b.css", "/a%20b.css"},
                        Case{"lumenvale://localhost/settings", "/settings"}})
    EXPECT_EQ(path_of(c.uri), c.path) << c.uri;
}

class AssetResponseTest : public ::testing::Test {
 protected:
  static constexpr std::string_view own = "http://lumenvale.localhost";
  // The lookup compares whole strings, so "/?from=start" would find nothing; the query has to be
  // gone before it is called.
  AppContext config{.content_policy = "default-src 'self'", .assets = [](std::string_view path) -> std::optional<Asset> {
                     if (path == "/" || path == "/index.html") return Asset{"<!doctype html>", "text/html"};
                     if (path == "/app.js") return Asset{"let x;", "text/javascript"};
                     return std::nullopt;
                   }};
};

TEST_F(AssetResponseTest, HtmlDocumentCarriesThePolicy) {
  const AssetResponse r = asset_response(config, own, "http://lumenvale.localhost/?from=start");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.reason, "OK");
  EXPECT_EQ(r.body, "<!doctype html>");
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // Comparing the whole list also fixes the order of the headers and rules out a third one.
  EXPECT_EQ(r.headers, (Headers{{"Content-Type", "text/html"}, {"Content-Security-Policy", "default-src 'self'"}}));
}

TEST_F(AssetResponseTest, ScriptHasOnlyItsType) {
  // Scheme and host match in any letter case.
  const AssetResponse r = asset_response(config, own, "HTTP://Lumenvale.LocalHost/app.js");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "let x;");
  ASSERT_EQ(r.headers.size(), 1U);
  EXPECT_EQ(r.headers[0].second, "text/javascript");
}

TEST_F(AssetResponseTest, ForeignOriginOrMissingPathIsNotFound) {
  // Only the first URI has an unknown path. The others ask for "/" or "/index.html", which exist,
  // so their 404 comes from the origin: a longer host that merely begins with the own one, another
  // host, another scheme, an added port.
  for (std::string_view uri : {"http://lumenvale.localhost/missing.js", "http://lumenvale.localhost.evil.test/",
                               "http://evil.test/index.html", "https://lumenvale.localhost/index.html",
                               "http://lumenvale.localhost:8080/index.html"}) {
    const AssetResponse r = asset_response(config, own, uri);
    EXPECT_EQ(r.status, 404) << uri;
    EXPECT_TRUE(r.body.empty()) << uri;
  }
}

}  // namespace
}  // namespace lv::webview
