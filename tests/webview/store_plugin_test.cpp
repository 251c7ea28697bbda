/*
 * Drives the store plugin through the operations a page calls and checks the results against real
 * files in a temporary folder. A store is loaded by name from "stores" below the data folder,
 * changed in memory, and written by a save or when the app ends. Most tests use `call`, which
 * replies at once, while one fixture goes through start_call and a main loop to check the order of
 * work and answers. The rest covers the limits on names, size and depth, interrupted saves and
 * moves, and links in the folder.
 */
#include "webview/plugins/store/store_plugin.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/json_input.hpp"
#include "platform/files.hpp"

#include "webview/main_loop.hpp"
#include "webview/plugins/store/store_name.hpp"

namespace lv::webview::store {
namespace {

namespace fs = std::filesystem;

// Reads the bytes as they are, without newline conversion. A file that cannot be opened gives an
// empty string, so comparing with a non-empty text also shows that the file exists.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates missing parent folders and replaces old content. The stream is a temporary that closes
// at the end of the statement, so the plugin can read the whole file right afterwards.
void write(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class StoreTest : public ::testing::Test {
 protected:
  // The process id keeps test programs running at the same time out of each other's folders.
  // `folder` is built from `data`, so it has to stay declared after it.
  fs::path data = fs::temp_directory_path() / ("lv-store-test-" + std::to_string(::getpid()));
  fs::path folder = data / "stores";
  StorePlugin plugin;

  void SetUp() override {
    // A process id can be used again, so whatever an earlier run left under this name goes before
    // the plugin sees the folder.
    fs::remove_all(data);
    ASSERT_TRUE(plugin.initialize(PluginContext{.data_dir = data}));
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the owner full rights again so that the removal can succeed. The error code is ignored
    // because a test may never have created the folder.
    fs::permissions(folder, fs::perms::owner_all, ec);
    fs::remove_all(data);
  }
  // The same data folder as the application sees it at its next start.
  std::unique_ptr<StorePlugin> next_run() const {
    // A second plugin shares no memory with the first, so whatever it finds must have come from
    // disk.
    auto next = std::make_unique<StorePlugin>();
    EXPECT_TRUE(next->initialize(PluginContext{.data_dir = data}));
    return next;
  }

  // The app ends, with time enough.
  void exit_app() { EXPECT_TRUE(plugin.on_exit(std::chrono::steady_clock::now() + std::chrono::seconds(10))); }

  // Reports a rejection as a failure and returns a marker value, so the test carries on without
  // dereferencing an error. ASSERT_TRUE cannot be used here, because it returns without a value.
  Json ok(std::string_view op, Json args) {
    auto reply = plugin.call(op, args);
    EXPECT_TRUE(reply) << op << ": " << (reply ? "" : reply.error());
    return reply ? *reply : Json("<rejected>");
  }
  // The counterpart of `ok`: it hands back the error text. If the call succeeded after all, the
  // empty string also fails the callers' searches for a message.
  std::string rejected(std::string_view op, Json args) {
    auto reply = plugin.call(op, args);
    EXPECT_FALSE(reply) << op << " answered " << (reply ? reply->dump() : "");
    return reply ? std::string() : reply.error();
  }
};

TEST_F(StoreTest, OperationsOnAnOpenStore) {
  // get_store only looks among the open stores and does not load: it answers null before the load
  // and the name after it.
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
  // Keys come back in the order they were set. Sorted, "printer" would stand before "theme".
  EXPECT_EQ(ok("keys", s).dump(), R"(["theme","printer"])");
  EXPECT_EQ(ok("values", s).dump(), R"(["dark",{"id":"Receipt","width":80}])");
  EXPECT_EQ(ok("entries", s).dump(), R"([["theme","dark"],["printer",{"id":"Receipt","width":80}]])");
  // The answer tells whether the key was there, so deleting it a second time gives false and is
  // not an error.
  EXPECT_EQ(ok("delete", {{"path", "settings.json"}, {"key", "theme"}}), true);
  EXPECT_EQ(ok("delete", {{"path", "settings.json"}, {"key", "theme"}}), false);
  ok("clear", s);
  EXPECT_EQ(ok("length", s), 0);
}

TEST_F(StoreTest, ResetReturnsToTheDefaults) {
  // No file exists yet, so the store starts from the defaults. The reset later puts "lang" back
  // from "de" to "en" and drops "x", which the defaults do not have.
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

  // Changes the file behind the plugin's back. The reload has to replace the 12.5 in memory with
  // the file's content, and the later run then reads the same 3.
  write(folder / "sub" / "cart.json", R"({"total":3,"items":[1]})");
  ok("reload", {{"path", "sub/cart.json"}});
  EXPECT_EQ(ok("get", {{"path", "sub/cart.json"}, {"key", "items"}}).dump(), "[1]");

  const auto later = next_run();
  ASSERT_TRUE(later->call("load", {{"path", "sub/cart.json"}}));
  EXPECT_EQ(later->call("get", {{"path", "sub/cart.json"}, {"key", "total"}})->dump(), "3");
}

TEST_F(StoreTest, CorruptFileIsReportedAndLeftAlone) {
  // A text cut short, two valid JSON values that are not objects, and an empty file all count as
  // corrupt. An empty file is not taken for a new store.
  for (std::string_view content : {"{\"half\": ", "[1,2]", "\"text\"", ""}) {
    write(folder / "bad.json", content);
    const std::string error = rejected("load", {{"path", "bad.json"}});
    EXPECT_NE(error.find("corrupt"), std::string::npos) << error;
    EXPECT_EQ(read(folder / "bad.json"), content);
    // A store that failed to load is not open, so the exit must not write an empty one over the
    // file. The loop then loads again, so the plugin must still take calls after on_exit.
    exit_app();
    EXPECT_EQ(read(folder / "bad.json"), content);
  }
}

// A store file over the bound (here a sparse file) is refused without being read, and left as it
// is; a store grown past the bound is not written over the file that can still be read.
TEST_F(StoreTest, FileOverTheSizeBoundIsRefusedAndAStoreOverItIsNotWritten) {
  write(folder / "big.json", "{}");
  // One byte past the bound, the smallest size that must be refused.
  fs::resize_file(folder / "big.json", max_store_bytes + 1);
  const std::string error = rejected("load", {{"path", "big.json"}});
  EXPECT_NE(error.find("larger than expected"), std::string::npos) << error;
  EXPECT_EQ(fs::file_size(folder / "big.json"), max_store_bytes + 1);

  ok("load", {{"path", "grown.json"}});
  ok("set", {{"path", "grown.json"}, {"key", "k"}, {"value", "small"}});
  ok("save", {{"path", "grown.json"}});
  // The value alone fills the bound, and the key, quotes and braces around it add eight bytes, so
  // the text to be written is too long.
  ok("set", {{"path", "grown.json"}, {"key", "k"}, {"value", std::string(max_store_bytes, 'x')}});
  EXPECT_NE(rejected("save", {{"path", "grown.json"}}).find("larger than 64 MiB"), std::string::npos);
  // The exit passes over the oversized store as the save did and still reports success, so the
  // small version saved earlier stays on disk.
  exit_app();
  EXPECT_EQ(read(folder / "grown.json"), R"({"k":"small"})");
}

TEST_F(StoreTest, OperationsNeedALoadedStoreAndTheirArguments) {
  // No operation loads a store on the way: a name that was not loaded is an error, even for a
  // read.
  EXPECT_NE(rejected("get", {{"path", "never.json"}, {"key", "x"}}).find("not loaded"), std::string::npos);
  ok("load", {{"path", "s.json"}});
  // These are a key that is not a string, a missing key, a path that is not a string, defaults
  // that are not an object, and an operation the plugin does not have.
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
  // Whether stores are written in the order of loading or by name, at least one comes after
  // "blocked.json", so a write that stopped at the failure would be noticed.
  for (const char* name : {"first.json", "blocked.json", "last.json"})
    ok("set", {{"path", name}, {"key", "k"}, {"value", name}});
  // A folder where the store's file belongs cannot be replaced by a file.
  fs::create_directories(folder / "blocked.json");
  exit_app();
  EXPECT_EQ(Json::parse(read(folder / "first.json")).dump(), R"({"k":"first.json"})");
  EXPECT_EQ(Json::parse(read(folder / "last.json")).dump(), R"({"k":"last.json"})");
  EXPECT_TRUE(fs::is_directory(folder / "blocked.json"));
}

TEST_F(StoreTest, ANameBeyondAsciiNamesTheFileOnDiskAsWritten) {
  ok("load", {{"path", "\u0141\u00f3d\u017a/\u20ac.json"}});
  ok("set", {{"path", "\u0141\u00f3d\u017a/\u20ac.json"}, {"key", "k"}, {"value", 1}});
  ok("save", {{"path", "\u0141\u00f3d\u017a/\u20ac.json"}});
  // The plugin gets the name as bytes in a JSON string, while this path is built from u8 literals,
  // which are UTF-8 on every platform. The two meet only if the plugin reads the name as UTF-8
  // too.
  const fs::path file = folder / fs::path(u8"\u0141\u00f3d\u017a") / fs::path(u8"\u20ac.json");
  EXPECT_EQ(Json::parse(read(file)).dump(), R"({"k":1})");
}

TEST_F(StoreTest, TwoSpellingsOfOneNameShareOneStore) {
  EXPECT_EQ(ok("load", {{"path", "a/b.json"}}), "a/b.json");
  // The reply carries the spelling with forward slashes, which is the one the store is kept under.
  // Two separate copies in memory would overwrite each other's file when saved.
  EXPECT_EQ(ok("load", {{"path", "a\\b.json"}}), "a/b.json");
  ok("set", {{"path", "a\\b.json"}, {"key", "k"}, {"value", 1}});
  EXPECT_EQ(ok("get", {{"path", "a/b.json"}, {"key", "k"}}), 1);
  EXPECT_EQ(ok("get_store", {{"path", "a\\b.json"}}), "a/b.json");
}

// In the app the operations run on the plugin's worker: each call is answered later, on the main
// thread, and the calls on the stores run and are answered in the order they were made, a store's
// own file reads and writes among them.
class StoreOnItsWorker : public StoreTest {
 protected:
  // Declared before the plugin and so destroyed after it, because the posting function handed to
  // the plugin points back to this loop.
  MainLoop loop;
  StorePlugin app_plugin;
  std::vector<std::pair<int, Json>> answers;  // call number, reply (or "rejected: ...")
  int calls = 0;

  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(app_plugin.initialize(PluginContext{.data_dir = data, .post_to_main = loop.poster()}));
  }
  void start(std::string_view op, Json args) {
    // The number is fixed when the call is made, so an answer that overtakes another appears as a
    // pair out of place.
    app_plugin.start_call(op, args, [this, n = ++calls](Reply reply) {
      answers.emplace_back(n, reply ? *reply : Json("rejected: " + reply.error()));
    });
  }
  void answered() {
    // Tasks run here on the test's own thread until each call has its answer. If none arrives for
    // ten seconds, the loop reports a failure instead of hanging.
    loop.run_until([this] { return answers.size() == static_cast<std::size_t>(calls); });
  }
};

TEST_F(StoreOnItsWorker, CallsRunAndAreAnsweredInTheirOrder) {
  write(folder / "b.json", R"({"k":"on disk"})");
  start("load", {{"path", "a.json"}, {"defaults", {{"k", 0}}}});
  start("load", {{"path", "b.json"}});
  start("set", {{"path", "a.json"}, {"key", "k"}, {"value", 1}});
  start("get", {{"path", "b.json"}, {"key", "k"}});
  start("save", {{"path", "a.json"}});
  start("set", {{"path", "a.json"}, {"key", "k"}, {"value", 2}});
  start("get", {{"path", "a.json"}, {"key", "k"}});
  start("reload", {{"path", "a.json"}});
  start("get", {{"path", "a.json"}, {"key", "k"}});
  start("set", {{"path", "b.json"}, {"key", "k"}, {"value", "changed"}});
  start("reload", {{"path", "b.json"}});
  start("get", {{"path", "b.json"}, {"key", "k"}});
  // Nothing is answered on the caller's thread.
  EXPECT_TRUE(answers.empty());
  answered();
  // Call 5 saves k as 1 and call 6 sets it to 2, so call 7 reads 2 from memory and call 9, after
  // the reload, reads 1 again. For b.json the unsaved "changed" is lost the same way, and call 12
  // reads "on disk".
  const std::vector<std::pair<int, Json>> expected{
      {1, "a.json"}, {2, "b.json"}, {3, nullptr}, {4, "on disk"}, {5, nullptr}, {6, nullptr},
      {7, 2},        {8, nullptr},  {9, 1},       {10, nullptr},  {11, nullptr}, {12, "on disk"}};
  EXPECT_EQ(answers, expected);
}

// The app ending writes every store after the calls already made, answered or not yet.
TEST_F(StoreOnItsWorker, ExitWritesTheStoresAfterEveryCallAlreadyMade) {
  start("load", {{"path", "till.json"}});
  start("set", {{"path", "till.json"}, {"key", "drawer"}, {"value", 1}});
  start("save", {{"path", "till.json"}});
  start("set", {{"path", "till.json"}, {"key", "drawer"}, {"value", 2}});
  start("load", {{"path", "other.json"}});
  start("set", {{"path", "other.json"}, {"key", "k"}, {"value", "v"}});
  // The loop has not run yet, so on_exit must finish the queued calls without any help from the
  // main thread. The save wrote drawer as 1, and the exit writes the later 2. "other.json" was
  // never saved and reaches the disk only here.
  EXPECT_TRUE(app_plugin.on_exit(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
  EXPECT_EQ(read(folder / "till.json"), R"({"drawer":2})");
  EXPECT_EQ(read(folder / "other.json"), R"({"k":"v"})");
  // Their answers were handed back all the same.
  answered();
  EXPECT_EQ(answers.size(), 6U);
}

TEST(StoreName, ConfinedToTheFolder) {
  struct Case {
    std::string_view name;
    std::string_view file;  // empty: refused
  };
  // Refused are dot parts, absolute paths, drive letters, empty parts, control characters,
  // characters Windows reserves, parts ending in a dot or space, and Windows device names in any
  // case, with or without an extension. "console.json" and "com10.json" only begin like a device
  // name and pass. The name with a NUL needs its explicit length, or the view would end at "a".
  for (const Case& c : {Case{"settings.json", "settings.json"}, Case{"a/b.json", "a/b.json"},
                        Case{"a\\b.json", "a/b.json"}, Case{"..", ""}, Case{"../x.json", ""},
                        Case{"a/../../x", ""}, Case{"a/./b", ""}, Case{"/etc/passwd", ""}, Case{"\\x", ""},
                        Case{"C:\\x.json", ""}, Case{"", ""}, Case{"a//b", ""}, Case{"a/", ""},
                        Case{std::string_view("a\0b", 3), ""}, Case{"CON", ""}, Case{"a/nul.json", ""},
                        Case{"Com1.json", ""}, Case{"lpt9", ""}, Case{"a?.json", ""}, Case{"a*", ""},
                        Case{"a<b>", ""}, Case{"a|b", ""}, Case{"\"a\"", ""}, Case{"a\tb", ""}, Case{"a.", ""},
                        Case{"a /b", ""}, Case{"console.json", "console.json"},
                        Case{"com10.json", "com10.json"}, Case{".hidden", ".hidden"}}) {
    auto file = store_path(c.name);
    if (c.file.empty())
      EXPECT_FALSE(file) << c.name;
    else
      EXPECT_EQ(file.value_or("<refused>"), fs::path(c.file)) << c.name;
  }
}


// A value nested `depth` levels deep: arrays, or objects, alternating from the outside in.
std::string nested_text(std::size_t depth, bool objects) {
  // Depth 2 gives [[1]] for arrays and {"k":{"k":1}} for objects, so the flag picks one kind for
  // all levels.
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += objects ? "{\"k\":" : "[";
  text += "1";
  for (std::size_t i = 0; i < depth; ++i) text += objects ? "}" : "]";
  return text;
}

TEST_F(StoreTest, ADeepValueIsWrittenCompactlyAndReadBack) {
  // The deepest value a call can carry: its arguments object holds it one level down.
  for (const bool objects : {false, true}) {
    // The arguments object takes one level and the value the remaining max_json_depth - 1. The
    // saved file also wraps the value in one object, so it lies exactly at the limit and the next
    // run can load it.
    const std::string value = nested_text(max_json_depth - 1, objects);
    const auto args = parse_json(R"({"path":"deep.json","key":"v","value":)" + value + "}");
    ASSERT_TRUE(args) << args.error().text;
    ok("load", {{"path", "deep.json"}});
    ASSERT_TRUE(plugin.call("set", *args));
    ok("save", {{"path", "deep.json"}});
    const std::string file = read(folder / "deep.json");
    EXPECT_EQ(file, R"({"v":)" + value + "}");

    const auto later = next_run();
    ASSERT_TRUE(later->call("load", {{"path", "deep.json"}}));
    EXPECT_EQ(later->call("get", {{"path", "deep.json"}, {"key", "v"}})->dump(), value);
  }
}

TEST_F(StoreTest, AFileNestedDeeperThanACallCanBeIsCorruptAndLeftAlone) {
  // The object around the value makes this max_json_depth + 1 levels, one more than the test above
  // writes.
  const std::string content = R"({"v":)" + nested_text(max_json_depth, false) + "}";
  write(folder / "deep.json", content);
  EXPECT_NE(rejected("load", {{"path", "deep.json"}}).find("corrupt"), std::string::npos);
  exit_app();
  EXPECT_EQ(read(folder / "deep.json"), content);
}

TEST_F(StoreTest, TheLongestNameThatLoadsSavesToo) {
  const std::string longest(max_store_name_part, 'n');
  // The limit counts bytes, and the euro sign takes three in UTF-8. The loop stops when another
  // would not fit, so adding one more below must go over the limit.
  const std::string euros = [] {
    std::string name;
    while (name.size() + 3 <= max_store_name_part) name += "\u20ac";
    return name;
  }();
  // The last name is longer than the limit as a whole and still passes, because the limit holds
  // for each part between slashes.
  for (const std::string& part : {longest, euros, "sub/" + longest}) {
    ok("load", {{"path", part}});
    ok("set", {{"path", part}, {"key", "k"}, {"value", 1}});
    ok("save", {{"path", part}});
    // Read the way the plugin reads: the path may be longer than older Windows calls take.
    const auto saved = platform::read_file_below(folder, store_path(part).value_or(""));
    // Two layers: the outer result fails when reading goes wrong, and the inner one is empty when
    // there is no such file.
    ASSERT_TRUE(saved) << saved.error().text;
    EXPECT_EQ(saved->value_or("<missing>"), R"({"k":1})") << part;
  }
  EXPECT_NE(rejected("load", {{"path", longest + "n"}}).find("invalid store path"), std::string::npos);
  EXPECT_NE(rejected("load", {{"path", euros + "\u20ac"}}).find("invalid store path"), std::string::npos);
}

TEST_F(StoreTest, LeftoversOfInterruptedSavesGoAtTheNextLoadOrSave) {
  write(folder / "s.json.tmp-abc123", "half");
  write(folder / "s.json.tmp-zz9zz9", "half");
  write(folder / "other.json.tmp-abc123", "another store's");
  // A save's temporary file is named after the store's file plus ".tmp-" and six letters or
  // digits. "notours" has seven, so this file must survive, and so must the one belonging to
  // other.json.
  write(folder / "s.json.tmp-notours", "not a name a save makes");
  ok("load", {{"path", "s.json"}});
  EXPECT_FALSE(fs::exists(folder / "s.json.tmp-abc123"));
  EXPECT_FALSE(fs::exists(folder / "s.json.tmp-zz9zz9"));
  EXPECT_TRUE(fs::exists(folder / "other.json.tmp-abc123"));
  EXPECT_TRUE(fs::exists(folder / "s.json.tmp-notours"));

  write(folder / "s.json.tmp-000000", "half");
  ok("save", {{"path", "s.json"}});
  EXPECT_FALSE(fs::exists(folder / "s.json.tmp-000000"));
  // The three are s.json itself, the other store's leftover and the file whose ending is too long.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

TEST(StoreDataFolder, StoresKeepToTheirOwnFolderApartFromTheWebViewsData) {
  const fs::path data = fs::temp_directory_path() / ("lv-store-data-" + std::to_string(::getpid()));
  fs::remove_all(data);
  write(data / "webview" / "hsts-storage.sqlite", "web view data");
  write(data / "EBWebView" / "Local State", "{}");
  StorePlugin plugin;
  ASSERT_TRUE(plugin.initialize(PluginContext{.data_dir = data}));
  // Both names match web view files directly in the data folder. Taken below "stores" they name
  // nothing yet, so the load gives an empty store and the save creates a new file there.
  for (const char* name : {"webview/hsts-storage.sqlite", "EBWebView/Local State"}) {
    ASSERT_TRUE(plugin.call("load", {{"path", name}}));
    // The fallback differs from null, so a rejected call cannot pass for a missing key.
    EXPECT_EQ(plugin.call("get", {{"path", name}, {"key", "k"}}).value_or("<rejected>"), nullptr) << name;
    ASSERT_TRUE(plugin.call("set", {{"path", name}, {"key", "k"}, {"value", 1}}));
    ASSERT_TRUE(plugin.call("save", {{"path", name}}));
    EXPECT_EQ(read(data / "stores" / name), R"({"k":1})");
  }
  EXPECT_FALSE(plugin.call("load", {{"path", "../webview/hsts-storage.sqlite"}}));
  EXPECT_EQ(read(data / "webview" / "hsts-storage.sqlite"), "web view data");
  EXPECT_EQ(read(data / "EBWebView" / "Local State"), "{}");
  fs::remove_all(data);
}

TEST(StoreDataFolder, StoresOfEarlierVersionsMoveIntoTheStoresFolder) {
  const fs::path data = fs::temp_directory_path() / ("lv-store-earlier-" + std::to_string(::getpid()));
  // The second round starts from a half-finished move, with "sub" already in the folder being
  // filled and settings.json still in its old place. Both rounds must end in the same state.
  for (const bool interrupted : {false, true}) {
    fs::remove_all(data);
    write(data / "settings.json", R"({"theme":"dark"})");
    write(data / "sub" / "cart.json", R"({"total":3})");
    write(data / "webview" / "localstorage.sqlite3", "web");
    write(data / "webview-cache" / "x", "cache");
    write(data / "EBWebView" / "Default" / "Preferences", "{}");
    write(data / "logs" / "lumenvale.log", "start\n");
    write(data / "logo-cache" / "entry.logo", "logo");
    // A move cut short left part of the stores in the folder being filled.
    if (interrupted) fs::rename(data / "sub", (fs::create_directories(data / "stores.moving"), data / "stores.moving" / "sub"));
    StorePlugin plugin;
    ASSERT_TRUE(plugin.initialize(PluginContext{.data_dir = data}));
    ASSERT_TRUE(plugin.call("load", {{"path", "settings.json"}}));
    EXPECT_EQ(plugin.call("get", {{"path", "settings.json"}, {"key", "theme"}}).value_or(nullptr), "dark");
    ASSERT_TRUE(plugin.call("load", {{"path", "sub/cart.json"}}));
    EXPECT_EQ(plugin.call("get", {{"path", "sub/cart.json"}, {"key", "total"}}).value_or(nullptr), 3);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(data)) left.push_back(entry.path().filename().string());
    // Directory entries come in no fixed order, so they are sorted before the comparison. The
    // expected list has neither "stores.moving" nor the old store files, while the web view, log
    // and logo folders stay where they were.
    std::ranges::sort(left);
    EXPECT_EQ(left, (std::vector<std::string>{"EBWebView", "logo-cache", "logs", "stores", "webview", "webview-cache"}));
    EXPECT_EQ(read(data / "webview" / "localstorage.sqlite3"), "web");
  }
  fs::remove_all(data);
}

#ifndef _WIN32
TEST_F(StoreTest, NoLinkBelowTheStoresFolderIsFollowed) {
  const fs::path outside = fs::temp_directory_path() / ("lv-store-outside-" + std::to_string(::getpid()));
  fs::remove_all(outside);
  write(outside / "x.json", R"({"secret":1})");
  fs::create_directories(folder);
  fs::create_directory_symlink(outside, folder / "linked");
  fs::create_symlink(outside / "x.json", folder / "file.json");

  // Through a linked folder: neither read nor written, also when the link appears after the load.
  EXPECT_NE(rejected("load", {{"path", "linked/x.json"}}).find("cannot read"), std::string::npos);
  // There is no new.json behind the link, yet this is an error and not a new empty store: the
  // linked folder on the way is what gets refused.
  EXPECT_NE(rejected("load", {{"path", "linked/new.json"}}).find("cannot read"), std::string::npos);
  // Loading a store without a file creates no folder, which is why a link named "later" can still
  // be made after it.
  ok("load", {{"path", "later/new.json"}});
  ok("set", {{"path", "later/new.json"}, {"key", "k"}, {"value", 1}});
  fs::create_directory_symlink(outside, folder / "later");
  EXPECT_NE(rejected("save", {{"path", "later/new.json"}}).find("cannot write"), std::string::npos);
  EXPECT_FALSE(fs::exists(outside / "new.json"));

  // A link in a store's place is not read, and a save replaces the link, not its target.
  EXPECT_NE(rejected("load", {{"path", "file.json"}}).find("cannot read"), std::string::npos);
  ok("load", {{"path", "placed.json"}});
  fs::create_symlink(outside / "x.json", folder / "placed.json");
  // The store was loaded before the link existed and is empty, so {} is written. It takes the
  // place of the link itself, and the file the link pointed to keeps its content.
  ok("save", {{"path", "placed.json"}});
  EXPECT_FALSE(fs::is_symlink(folder / "placed.json"));
  EXPECT_EQ(read(folder / "placed.json"), "{}");
  EXPECT_EQ(read(outside / "x.json"), R"({"secret":1})");

  // The stores' folder itself as a link.
  const fs::path linked_data = data.string() + "-link";
  fs::create_directories(linked_data);
  fs::create_directory_symlink(outside, linked_data / "stores");
  StorePlugin through_link;
  ASSERT_TRUE(through_link.initialize(PluginContext{.data_dir = linked_data}));
  // Initializing succeeds, but each load is refused, both for x.json, which exists behind the
  // link, and for y.json, which does not.
  EXPECT_FALSE(through_link.call("load", {{"path", "x.json"}}));
  EXPECT_FALSE(through_link.call("load", {{"path", "y.json"}}));
  fs::remove_all(linked_data);
  fs::remove_all(outside);
}

TEST_F(StoreTest, AFifoInAStoresPlaceIsRefusedWithoutWaiting) {
  fs::create_directories(folder);
  // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
  // here does, so a plain open would hang the test.
  ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);
  EXPECT_NE(rejected("load", {{"path", "pipe.json"}}).find("not a regular file"), std::string::npos);
}
#endif

}  // namespace
}  // namespace lv::webview::store
