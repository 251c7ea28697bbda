/*
 * Drives the path and event plugins the way a page does: an operation name and JSON arguments go
 * in, and a Reply with a JSON value or an error text comes out. The path operations work on the
 * text of the paths and on the folders given at creation. The event plugin keeps listeners by id
 * and turns an emit into one script for each listener it reaches; the tests collect these scripts
 * through the callback instead of running them in a page.
 */
#include <gtest/gtest.h>

#include "webview/builtin/event_plugin.hpp"
#include "webview/builtin/path_plugin.hpp"

namespace lv::webview {
namespace {

#ifdef _WIN32
// Without a drive a path is relative to the current drive on Windows.
constexpr bool rooted_path_is_absolute = false;
#else
constexpr bool rooted_path_is_absolute = true;
#endif

TEST(PathPlugin, LexicalOperations) {
  // The home folder is built from a u8 literal because a path made from plain char text is read in
  // the system's code page on Windows, while the JSON answers are UTF-8.
  auto plugin = path_plugin({.home = std::filesystem::path(u8"/home/\u0141ukasz Zo\u00eb"), .data = "/home/ann/.local/share",
                             .app_data = "/home/ann/.local/share/app", .temp = "/tmp"});
  struct Case {
    std::string_view operation;
    Json args;
    Json expected;
  };
  // In "a/./b/../c/" the dot goes, ".." takes b away and the last slash is dropped, which leaves
  // "a/c". An absolute part discards what stands before it, so "a", "/abs", "x" join to "/abs/x".
  // resolve does the same but starts from the app_data folder. A leading dot begins a name and not
  // an extension, so ".profile" has none.
  const Case cases[] = {
      {"normalize", {{"path", "a/./b/../c/"}}, "a/c"},
      {"normalize", {{"path", ""}}, "."},
      {"join", {{"paths", {"a", "b/c", "../d.txt"}}}, "a/b/d.txt"},
      {"join", {{"paths", {"a", "/abs", "x"}}}, "/abs/x"},
      {"resolve", {{"paths", {"stores", "s.json"}}}, "/home/ann/.local/share/app/stores/s.json"},
      {"resolve", {{"paths", {"/etc", "hosts"}}}, "/etc/hosts"},
      {"dirname", {{"path", "/a/b/c.txt"}}, "/a/b"},
      {"dirname", {{"path", "c.txt"}}, "."},
      {"dirname", {{"path", "/"}}, "/"},
      {"basename", {{"path", "/a/b/c.txt"}}, "c.txt"},
      {"basename", {{"path", "/a/b/"}}, "b"},
      {"basename", {{"path", "/a/\u0141\u00f3d\u017a.txt"}}, "\u0141\u00f3d\u017a.txt"},
      {"join", {{"paths", {"\u00df", "\u20ac.json"}}}, "\u00df/\u20ac.json"},
      {"extname", {{"path", "/a/b/c.tar.gz"}}, ".gz"},
      {"extname", {{"path", "/a/.profile"}}, ""},
      {"is_absolute", {{"path", "/a"}}, rooted_path_is_absolute},
      {"is_absolute", {{"path", "a"}}, false},
      {"resolve_directory", {{"directory", "app_data"}}, "/home/ann/.local/share/app"},
      {"resolve_directory", {{"directory", "temp"}}, "/tmp"},
      {"resolve_directory", {{"directory", "home"}}, "/home/\u0141ukasz Zo\u00eb"},
  };
  for (const Case& c : cases) {
    const Reply reply = plugin->call(c.operation, c.args);
    // The test has to end here on an error, because the next line reads the value, which a failed
    // reply does not have.
    ASSERT_TRUE(reply) << c.operation << " " << c.args.dump() << ": " << reply.error();
    EXPECT_EQ(*reply, c.expected) << c.operation << " " << c.args.dump();
  }
  // Wrong input comes back as an error reply: a folder name that was not set up, a number among
  // the paths, a missing argument.
  EXPECT_FALSE(plugin->call("resolve_directory", {{"directory", "desktop"}}));
  EXPECT_FALSE(plugin->call("join", {{"paths", {"a", 1}}}));
  EXPECT_FALSE(plugin->call("basename", Json::object()));
}

// A page that goes takes its listeners along: the next page's emit reaches only its own.
TEST(EventPlugin, ListenersGoWithTheirPage) {
  // Declared before the plugin, whose callback refers to it, so it outlives the plugin.
  std::vector<std::string> scripts;
  auto plugin = event_plugin("main", "lumenvale", [&](const std::string& script) { scripts.push_back(script); });
  ASSERT_TRUE(plugin->call("listen", {{"event", "cart"}}));
  ASSERT_TRUE(plugin->call("listen", {{"event", "cart"}}));
  plugin->on_page_gone();
  const Json next = *plugin->call("listen", {{"event", "cart"}});
  ASSERT_TRUE(plugin->call("emit", {{"event", "cart"}}));
  // Three scripts here would mean that the two listeners of the page that went were still
  // registered.
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find("\"id\":" + next.dump()), std::string::npos);
}

TEST(EventPlugin, EmitReachesEveryListenerOfThatEventOnly) {
  std::vector<std::string> scripts;
  auto plugin = event_plugin("main", "lumenvale", [&](const std::string& script) { scripts.push_back(script); });
  const Json first = *plugin->call("listen", {{"event", "cart"}});
  const Json second = *plugin->call("listen", {{"event", "cart"}});
  const Json other = *plugin->call("listen", {{"event", "printer"}});
  // Ids differ between listeners of one event and also between events.
  EXPECT_NE(first, second);
  EXPECT_NE(second, other);

  ASSERT_TRUE(plugin->call("emit", {{"event", "cart"}, {"payload", {{"total", "\u20ac 3"}}}}));
  ASSERT_EQ(scripts.size(), 2u);
  // Listeners are served in the order they were added. The test for window.lumenvaleEvents makes
  // the script do nothing in a page that has not defined it, and the euro sign travels as an
  // escape, so the script is plain ASCII.
  EXPECT_EQ(scripts[0], "window.lumenvaleEvents && window.lumenvaleEvents.deliver({\"event\":\"cart\",\"id\":" +
                            first.dump() + ",\"payload\":{\"total\":\"\\u20ac 3\"}});");

  scripts.clear();
  // Event and id together name the listener to remove; the second listener of "cart" stays.
  ASSERT_TRUE(plugin->call("unlisten", {{"event", "cart"}, {"id", first}}));
  ASSERT_TRUE(plugin->call("emit_to", {{"target", "main"}, {"event", "cart"}}));
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find("\"id\":" + second.dump()), std::string::npos);

  scripts.clear();
  // A target other than this window's label is no error: the call succeeds and produces no script.
  ASSERT_TRUE(plugin->call("emit_to", {{"target", "other"}, {"event", "cart"}}));
  EXPECT_TRUE(scripts.empty());
  EXPECT_FALSE(plugin->call("listen", Json::object()));
  EXPECT_FALSE(plugin->call("unlisten", {{"event", "cart"}}));
}

TEST(EventPlugin, PayloadCannotBreakOutOfTheScript) {
  std::vector<std::string> scripts;
  auto plugin = event_plugin("main", "lumenvale", [&](const std::string& script) { scripts.push_back(script); });
  ASSERT_TRUE(plugin->call("listen", {{"event", "x"}}));
  // The payload holds quotes that could end a string literal early and U+2028, which JavaScript
  // counts as a line end.
  ASSERT_TRUE(plugin->call("emit", {{"event", "x"}, {"payload", "\"); alert(1); (\"\u2028"}}));
  ASSERT_EQ(scripts.size(), 1u);
  // In the raw string the backslashes are real characters: both quotes and U+2028 must arrive
  // escaped, which keeps the payload inside one literal.
  EXPECT_NE(scripts[0].find(R"("payload":"\"); alert(1); (\"\u2028")"), std::string::npos) << scripts[0];
}

}  // namespace
}  // namespace lv::webview
