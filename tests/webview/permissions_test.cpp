/*
 * Checks the pieces that decide whether a call from a web page may run: wildcard matching,
 * reducing an address to its origin, and the decision itself. That decision weighs the caller's
 * origin, its window label and the name of the call against a permission table and the app's own
 * origins.
 */
#include "webview/permissions.hpp"

#include <gtest/gtest.h>

#include "webview/origin.hpp"

namespace lv::webview {
namespace {

TEST(GlobMatch, Cases) {
  struct Case {
    std::string_view pattern, text;
    bool match;
  };
  // The pattern has to cover the whole text, and case counts. A star also stands for nothing, so
  // "a**" matches "a", while a question mark needs exactly one character, so "m?in" does not match
  // "min".
  for (const Case& c : {Case{"main", "main", true}, Case{"main", "main2", false}, Case{"main", "Main", false},
                        Case{"main", "", false}, Case{"*", "", true}, Case{"*", "anything", true},
                        Case{"ma*", "main", true}, Case{"*in", "main", true}, Case{"m?in", "main", true},
                        Case{"m?in", "min", false}, Case{"*a*b", "xaxxab", true}, Case{"*a*b", "xaxxa", false},
                        Case{"a**", "a", true}})
    EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(OriginOf, Cases) {
  struct Case {
    std::string_view uri, origin;
  };
  // Scheme and host are lowercased, a port is kept, and path, query, fragment and anything before
  // an @ are dropped. An address without a host gives the empty string, which CheckCall below
  // shows to be refused.
  for (const Case& c : {Case{"lumenvale://localhost/index.html", "lumenvale://localhost"},
                        Case{"lumenvale://localhost", "lumenvale://localhost"},
                        Case{"LUMENVALE://LocalHost/x?y#z", "lumenvale://localhost"},
                        Case{"http://127.0.0.1:8080/a", "http://127.0.0.1:8080"},
                        Case{"lumenvale://evil@localhost/", "lumenvale://localhost"},
                        Case{"https://localhost.evil.test/", "https://localhost.evil.test"},
                        Case{"about:blank", ""}, Case{"file:///etc/passwd", ""}, Case{"", ""}})
    EXPECT_EQ(origin_of(c.uri), c.origin) << c.uri;
}

class CheckCall : public ::testing::Test {
 protected:
  // Two operations are granted to the window "main", and no development server is named, so `own`
  // is the one origin these tests expect to pass.
  PermissionTable table{.window_pattern = "main", .operations = {"plugin:store|set", "plugin:window|inner_size"}};
  static constexpr std::string_view own = "lumenvale://localhost";
  const PageOrigins origins{.app = std::string(own), .dev_server = {}};
  Caller main_page{.window_label = "main", .origin = std::string(own)};
};

TEST_F(CheckCall, GrantedOperationFromTheMainWindowPasses) {
  EXPECT_TRUE(check_call(table, origins, "plugin:store|set", main_page));
}

TEST_F(CheckCall, OperationOutsideTheTableIsRefusedByName) {
  // The table grants inner_size of the same plugin, so this shows that a grant covers one
  // operation and not the whole plugin.
  const auto result = check_call(table, origins, "plugin:window|close", main_page);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "plugin:window|close not allowed");
}

TEST_F(CheckCall, OtherWindowLabelIsRefused) {
  EXPECT_FALSE(check_call(table, origins, "plugin:store|set", Caller{.window_label = "other", .origin = std::string(own)}));
}

TEST_F(CheckCall, CommandsPassWithoutTheTableFromTheOwnOrigin) {
  EXPECT_TRUE(check_call(table, origins, "lv_app_info", main_page));
  // The label "other" fails for a plugin operation in the test above, yet passes here: a name
  // without the plugin prefix is not held to the table or its window pattern.
  EXPECT_TRUE(check_call(table, origins, "lv_print_html", Caller{.window_label = "other", .origin = std::string(own)}));
}

TEST_F(CheckCall, AForeignOriginIsRefusedEveryCall) {
  // The second origin begins with the app's own, so comparing prefixes would let it through. The
  // empty one is what origin_of returns for about:blank.
  for (std::string_view origin : {"https://evil.test", "lumenvale://localhost.evil", "", "lumenvale://other"}) {
    const Caller foreign{.window_label = "main", .origin = std::string(origin)};
    for (std::string_view command : {"lv_app_info", "lv_print_html", "plugin:store|set"}) {
      const auto result = check_call(table, origins, command, foreign);
      ASSERT_FALSE(result) << origin << " " << command;
      EXPECT_EQ(result.error().text, std::string(command) + " not allowed");
    }
  }
}

}  // namespace
}  // namespace lv::webview
