#include "webview/plugins/store/store_plugin.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "webview/plugins/store/store_name.hpp"

namespace lv::webview::store {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class StoreTest : public ::testing::Test {
 protected:
  fs::path folder = fs::temp_directory_path() / ("lv-store-test-" + std::to_string(::getpid()));
  StorePlugin plugin;

  void SetUp() override {
    fs::remove_all(folder);
    ASSERT_TRUE(plugin.initialize({.data_dir = folder}));
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, ec);
    fs::remove_all(folder);
  }

  Json ok(std::string_view op, Json args) {
    auto reply = plugin.call(op, args);
    EXPECT_TRUE(reply) << op << ": " << (reply ? "" : reply.error());
    return reply ? *reply : Json("<rejected>");
  }
  std::string rejected(std::string_view op, Json args) {
    auto reply = plugin.call(op, args);
    EXPECT_FALSE(reply) << op << " answered " << (reply ? reply->dump() : "");
    return reply ? std::string() : reply.error();
  }
};

TEST_F(StoreTest, OperationsOnAnOpenStore) {
  EXPECT_EQ(ok("get_store", {{"path", "settings.json"}}), nullptr);
  EXPECT_EQ(ok("load", {{"path", "settings.json"}}), "settings.json");
  EXPECT_EQ(ok("get_store", {{"path", "settings.json"}}), "settings.json");
  const Json s = {{"path", "settings.json"}};
  ok("set", {{"path", "settings.json"}, {"key", "theme"}, {"value", "dark"}});
  ok("set", {{"path", "settings.json"}, {"key", "printer"}, {"value", {{"id", "Receipt"}, {"width", 80}}}});
  EXPECT_EQ(ok("get", {{"path", "settings.json"}, {"key", "theme"}}), "dark");
  EXPECT_EQ(ok("get", {{"path", "settings.json"}, {"key", "nope"}}), nullptr);
  EXPECT_EQ(ok("has", {{"path", "settings.json"}, {"key", "printer"}}), true);
  EXPECT_EQ(ok("length", s), 2);
  EXPECT_EQ(ok("keys", s).dump(), R"(["theme","printer"])");
  EXPECT_EQ(ok("values", s).dump(), R"(["dark",{"id":"Receipt","width":80}])");
  EXPECT_EQ(ok("entries", s).dump(), R"([["theme","dark"],["printer",{"id":"Receipt","width":80}]])");
  EXPECT_EQ(ok("delete", {{"path", "settings.json"}, {"key", "theme"}}), true);
  EXPECT_EQ(ok("delete", {{"path", "settings.json"}, {"key", "theme"}}), false);
  ok("clear", s);
  EXPECT_EQ(ok("length", s), 0);
}

TEST_F(StoreTest, ResetReturnsToTheDefaults) {
  ok("load", {{"path", "a.json"}, {"defaults", {{"lang", "en"}}}});
  EXPECT_EQ(ok("get", {{"path", "a.json"}, {"key", "lang"}}), "en");
  ok("set", {{"path", "a.json"}, {"key", "lang"}, {"value", "de"}});
  ok("set", {{"path", "a.json"}, {"key", "x"}, {"value", 1}});
  ok("reset", {{"path", "a.json"}});
  EXPECT_EQ(ok("entries", {{"path", "a.json"}}).dump(), R"([["lang","en"]])");
}

TEST_F(StoreTest, SaveWritesTheFileAtomicallyAndReloadReadsIt) {
  ok("load", {{"path", "sub/cart.json"}});
  ok("set", {{"path", "sub/cart.json"}, {"key", "total"}, {"value", 12.5}});
  ok("save", {{"path", "sub/cart.json"}});
  EXPECT_EQ(Json::parse(read(folder / "sub" / "cart.json")).dump(), R"({"total":12.5})");
  // Nothing but the store itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sub"), fs::directory_iterator()), 1);

  write(folder / "sub" / "cart.json", R"({"total":3,"items":[1]})");
  ok("reload", {{"path", "sub/cart.json"}});
  EXPECT_EQ(ok("get", {{"path", "sub/cart.json"}, {"key", "items"}}).dump(), "[1]");

  StorePlugin next_run;
  ASSERT_TRUE(next_run.initialize({.data_dir = folder}));
  ASSERT_TRUE(next_run.call("load", {{"path", "sub/cart.json"}}));
  EXPECT_EQ(next_run.call("get", {{"path", "sub/cart.json"}, {"key", "total"}})->dump(), "3");
}

TEST_F(StoreTest, CorruptFileIsReportedAndLeftAlone) {
  for (std::string_view content : {"{\"half\": ", "[1,2]", "\"text\"", ""}) {
    write(folder / "bad.json", content);
    const std::string error = rejected("load", {{"path", "bad.json"}});
    EXPECT_NE(error.find("corrupt"), std::string::npos) << error;
    EXPECT_EQ(read(folder / "bad.json"), content);
    plugin.on_exit();
    EXPECT_EQ(read(folder / "bad.json"), content);
  }
}

TEST_F(StoreTest, OperationsNeedALoadedStoreAndTheirArguments) {
  EXPECT_NE(rejected("get", {{"path", "never.json"}, {"key", "x"}}).find("not loaded"), std::string::npos);
  ok("load", {{"path", "s.json"}});
  rejected("set", {{"path", "s.json"}, {"key", 5}, {"value", 1}});
  rejected("get", {{"path", "s.json"}});
  rejected("load", {{"path", 7}});
  rejected("load", {{"path", "d.json"}, {"defaults", "not an object"}});
  rejected("rename", {{"path", "s.json"}});
}

TEST_F(StoreTest, ExitWritesEveryOpenStoreSkippingOneThatCannotBeWritten) {
  ok("load", {{"path", "first.json"}});
  ok("load", {{"path", "blocked.json"}});
  ok("load", {{"path", "last.json"}});
  for (const char* name : {"first.json", "blocked.json", "last.json"})
    ok("set", {{"path", name}, {"key", "k"}, {"value", name}});
  // A folder where the store's file belongs cannot be replaced by a file.
  fs::create_directories(folder / "blocked.json");
  plugin.on_exit();
  EXPECT_EQ(Json::parse(read(folder / "first.json")).dump(), R"({"k":"first.json"})");
  EXPECT_EQ(Json::parse(read(folder / "last.json")).dump(), R"({"k":"last.json"})");
  EXPECT_TRUE(fs::is_directory(folder / "blocked.json"));
}

TEST_F(StoreTest, ANameBeyondAsciiNamesTheFileOnDiskAsWritten) {
  ok("load", {{"path", "\u0141\u00f3d\u017a/\u20ac.json"}});
  ok("set", {{"path", "\u0141\u00f3d\u017a/\u20ac.json"}, {"key", "k"}, {"value", 1}});
  ok("save", {{"path", "\u0141\u00f3d\u017a/\u20ac.json"}});
  const fs::path file = folder / fs::path(u8"\u0141\u00f3d\u017a") / fs::path(u8"\u20ac.json");
  EXPECT_EQ(Json::parse(read(file)).dump(), R"({"k":1})");
}

TEST_F(StoreTest, TwoSpellingsOfOneNameShareOneStore) {
  EXPECT_EQ(ok("load", {{"path", "a/b.json"}}), "a/b.json");
  EXPECT_EQ(ok("load", {{"path", "a\\b.json"}}), "a/b.json");
  ok("set", {{"path", "a\\b.json"}, {"key", "k"}, {"value", 1}});
  EXPECT_EQ(ok("get", {{"path", "a/b.json"}, {"key", "k"}}), 1);
  EXPECT_EQ(ok("get_store", {{"path", "a\\b.json"}}), "a/b.json");
}

TEST(StoreName, ConfinedToTheFolder) {
  const fs::path folder = "/data/app";
  struct Case {
    std::string_view name;
    std::string_view file;  // empty: refused
  };
  for (const Case& c : {Case{"settings.json", "/data/app/settings.json"}, Case{"a/b.json", "/data/app/a/b.json"},
                        Case{"a\\b.json", "/data/app/a/b.json"}, Case{"..", ""}, Case{"../x.json", ""},
                        Case{"a/../../x", ""}, Case{"a/./b", ""}, Case{"/etc/passwd", ""}, Case{"\\x", ""},
                        Case{"C:\\x.json", ""}, Case{"", ""}, Case{"a//b", ""}, Case{"a/", ""},
                        Case{std::string_view("a\0b", 3), ""}, Case{"CON", ""}, Case{"a/nul.json", ""},
                        Case{"Com1.json", ""}, Case{"lpt9", ""}, Case{"a?.json", ""}, Case{"a*", ""},
                        Case{"a<b>", ""}, Case{"a|b", ""}, Case{"\"a\"", ""}, Case{"a\tb", ""}, Case{"a.", ""},
                        Case{"a /b", ""}, Case{"console.json", "/data/app/console.json"},
                        Case{"com10.json", "/data/app/com10.json"}, Case{".hidden", "/data/app/.hidden"}}) {
    auto file = store_file(folder, c.name);
    if (c.file.empty())
      EXPECT_FALSE(file) << c.name;
    else
      EXPECT_EQ(file.value_or("<refused>"), fs::path(c.file)) << c.name;
  }
}

}  // namespace
}  // namespace lv::webview::store
