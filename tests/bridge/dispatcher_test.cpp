/*
 * Sends command names and JSON arguments through a Dispatcher and checks both the reply and the
 * side effects. A fake platform, a fake spooler and a logo callback stand at the edges, so files,
 * processes, spooled bytes and fetched URLs can be inspected after a call. Replies are often
 * compared as dumped text, which fixes the order of keys as well as their values. The later
 * fixtures add a settings store on disk and a follower for numbered print jobs.
 */
#include "bridge/dispatcher.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "bridge/records.hpp"
#include "printing/escpos.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_spooler.hpp"

namespace lv::bridge {
namespace {

// Shared by the three dispatchers below; its version reads "0.1.1" in replies.
const AppIdentity app{.product_name = "Lumenvale", .version = {.major = 0, .minor = 1, .patch = 1}};

class DispatcherTest : public ::testing::Test {
 protected:
  // Declared before the dispatcher, which is built from it. Tests change it after that and expect
  // the next call to see the change.
  testing::FakePlatform platform;
  // The URLs that reached the logo callback, in order; still empty when a call was refused before
  // its body ran.
  std::vector<std::string> logo_calls;
  Dispatcher dispatcher{platform, [this](std::string_view url) -> std::expected<std::string, std::string> {
                          logo_calls.emplace_back(url);
                          // The URL "bad" selects the failing path; any other text, even an empty
                          // one, succeeds.
                          if (url == "bad") return std::unexpected(std::string("Logo fetch failed with status 404 Not Found"));
                          return std::string("1d4c");
                        },
                        app};

  // There are three outcomes: no value for an unknown name, a Reply with an error text for a
  // rejected call, and a Reply with JSON for a resolved one. Hence the tests check `reply &&
  // *reply` before they read the JSON.
  std::optional<Reply> call(std::string_view name, std::string_view args = "{}") {
    return dispatcher.dispatch(name, Json::parse(args));
  }
};

// Covers wrong case, a space at either end, a name one letter short, a shorter prefix and the
// empty name. None of them may be folded, trimmed or completed into a command.
TEST_F(DispatcherTest, NamesAreMatchedByteForByte) {
  for (const char* name : {"LV_APP_INFO", "lv_app_info ", " lv_app_info", "lv_app_inf", "lv_print", ""}) {
    EXPECT_FALSE(call(name).has_value()) << name;
  }
  EXPECT_TRUE(platform.processes.empty());
}

// The extra argument must neither cause a rejection nor show up in the reply.
TEST_F(DispatcherTest, AppInfoRepliesWithItsFourKeysInOrder) {
  const auto reply = call("lv_app_info", R"({"ignored":1})");
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ((*reply)->dump(), R"({"name":"Lumenvale","version":"0.1.1","platform":"linux","release_channel":"production"})");
}

// The preview printer comes last although the platform does not report it. A paused printer is
// listed as offline with its reasons kept in order, and a ready one has an empty array, not a
// missing key. With no settings made, each width is 80.
TEST_F(DispatcherTest, ListPrintersIgnoresItsArgumentsAndWritesEveryKey) {
  platform.installed = std::vector<platform::InstalledPrinter>{
      {.name = "Kitchen", .state = platform::PrinterState::ready, .reasons = {}},
      {.name = "Bar", .state = platform::PrinterState::paused, .reasons = {"paused", "media-empty-warning"}}};
  const auto reply = call("lv_list_printers", R"({"anything":[1,2]})");
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ((*reply)->dump(),
            R"([{"id":"Kitchen","display_name":"Kitchen","native_id":"Kitchen","online":true,"width_mm":80,"state":"ready","reasons":[]},)"
            R"({"id":"Bar","display_name":"Bar","native_id":"Bar","online":false,"width_mm":80,"state":"paused",)"
            R"("reasons":["paused","media-empty-warning"]},)"
            R"({"id":"preview-pdf","display_name":"Preview PDF","native_id":"preview-pdf","online":true,"width_mm":80,"state":"ready","reasons":[]}])");
}

// A request and whether it decodes; the wording of refusals is tested separately below.
struct DecodeCase {
  std::string request;  // the JSON value under "request"
  bool decodes;
};

class PrintRequestDecoding : public ::testing::TestWithParam<DecodeCase> {};

// The request is printed on failure, since the generated test names only carry an index.
TEST_P(PrintRequestDecoding, AcceptsOnlyWellFormedRequests) {
  const auto decoded = decode_print_request(Json::parse(GetParam().request));
  EXPECT_EQ(decoded.has_value(), GetParam().decodes) << GetParam().request;
}

// A macro and not a constant, so that the compiler joins it with the literals beside it. The
// braces stay outside to let a row add fields: `"{" BASE R"(,"width_mm":0)" "}"` becomes an object
// with the three required fields and a width of 0.
#define BASE R"("printer_id":"P","html":"<p>","job_name":"J")"
// The width must be written as an integer from 0 to 65535, so 80.0, 8e1 and -0.0 are refused for
// their form although their values are whole, while -0 passes. 18446744073709551616 is one more
// than an unsigned 64-bit integer holds. Null is accepted for `text` and `width_mm` but not for
// the required `job_name`, whereas empty strings are fine.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintRequestDecoding,
    ::testing::Values(DecodeCase{"{" BASE "}", true}, DecodeCase{"{" BASE R"(,"text":null)" "}", true},
                      DecodeCase{"{" BASE R"(,"width_mm":0)" "}", true},
                      DecodeCase{"{" BASE R"(,"width_mm":65535)" "}", true},
                      DecodeCase{"{" BASE R"(,"width_mm":-0)" "}", true},
                      DecodeCase{"{" BASE R"(,"width_mm":-0.0)" "}", false},
                      DecodeCase{"{" BASE R"(,"width_mm":-0e0)" "}", false},
                      DecodeCase{"{" BASE R"(,"width_mm":null)" "}", true},
                      DecodeCase{"{" BASE R"(,"extra":{"x":1})" "}", true},
                      DecodeCase{R"({"printer_id":"P","html":"","job_name":""})", true},
                      DecodeCase{"{" BASE R"(,"width_mm":80.5)" "}", false},
                      DecodeCase{"{" BASE R"(,"width_mm":80.0)" "}", false},
                      DecodeCase{"{" BASE R"(,"width_mm":8e1)" "}", false},
                      DecodeCase{"{" BASE R"(,"width_mm":-1)" "}", false},
                      DecodeCase{"{" BASE R"(,"width_mm":70000)" "}", false},
                      DecodeCase{"{" BASE R"(,"width_mm":18446744073709551616)" "}", false},
                      DecodeCase{"{" BASE R"(,"width_mm":"80")" "}", false},
                      DecodeCase{"{" BASE R"(,"text":5)" "}", false},
                      DecodeCase{R"({"printer_id":"P","html":"<p>","job_name":null})", false},
                      DecodeCase{R"({"printer_id":"P","job_name":"J"})", false},
                      DecodeCase{R"({"html":"<p>","job_name":"J"})", false},
                      DecodeCase{R"({"printer_id":1,"html":"<p>","job_name":"J"})", false},
                      DecodeCase{R"("a string")", false}, DecodeCase{"null", false}));
#undef BASE

// The result must be a width of 0, not an absent one: an empty optional would not equal 0.
TEST(PrintRequestWidth, MinusZeroIsZero) {
  const auto r = decode_print_request(Json::parse(R"({"printer_id":"P","html":"","job_name":"J","width_mm":-0})"));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->width_mm, 0);
}

// A refused width is quoted as written, but only as far as a short quotation reaches.
TEST(PrintRequestWidth, TheRejectionQuotesAShortPrefixOfTheValue) {
  struct Case {
    // Raw JSON, spliced into the request unquoted, so a string needs its own quotation marks.
    std::string width;
    std::string quoted;
  };
  // The quotation holds at most 48 characters before the dots. For the long string the opening
  // quotation mark is one of them, which leaves 47 of the x's, hence the `substr(1)` below.
  const std::string forty_eight(48, 'x');
  // Gives 2 * count + 1 characters. For 24 that is 49, and cutting to 48 drops just the closing
  // bracket, which leaves the same start as the list of 30,000 has.
  const auto ones = [](std::size_t count) {  // [1,1,...,1]
    std::string list = "[1";
    for (std::size_t i = 1; i < count; ++i) list += ",1";
    return list + "]";
  };
  // The object of 31 characters fits and is quoted whole. The huge string, the 200 nested arrays
  // and the long list show that the cut holds for each kind of value.
  for (const Case& c : {Case{"-1", "-1"}, Case{"80.5", "80.5"}, Case{"70000", "70000"}, Case{R"("80")", R"("80")"},
                        Case{"\"" + std::string(100'000, 'x') + "\"", "\"" + forty_eight.substr(1) + "..."},
                        Case{std::string(200, '[') + std::string(200, ']'), std::string(48, '[') + "..."},
                        Case{R"({"a":[1,2,{"b":null}],"c":true})", R"({"a":[1,2,{"b":null}],"c":true})"},
                        Case{ones(30'000), ones(24).substr(0, 48) + "..."}}) {
    // The width goes last, so that only the closing brace has to follow it.
    const auto r = decode_print_request(Json::parse(R"({"printer_id":"P","html":"","job_name":"J","width_mm":)" + c.width + "}"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "invalid value: " + c.quoted + ", expected an integer from 0 to 65535 or null for `width_mm`");
  }
}

// Also pins the difference between absent and empty: missing `text` and `width_mm` leave empty
// optionals, while empty strings in the required fields still decode.
TEST_F(DispatcherTest, DecodedRequestKeepsEveryField) {
  const auto r = decode_print_request(
      Json::parse(R"({"printer_id":"Kitchen","html":"<b>","text":"Hello","width_mm":58,"job_name":"Order 1"})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->printer_id, "Kitchen");
  EXPECT_EQ(r->html, "<b>");
  EXPECT_EQ(r->text, "Hello");
  EXPECT_EQ(r->width_mm, 58);
  EXPECT_EQ(r->job_name, "Order 1");
  const auto absent = decode_print_request(Json::parse(R"({"printer_id":"","html":"","job_name":""})"));
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->text.has_value());
  EXPECT_FALSE(absent->width_mm.has_value());
}

// Covers three failures: the whole `request` missing, one bad field inside it, and an argument of
// the wrong type for another command. The error must name the command or the field, so that the
// page's author can find the mistake.
TEST_F(DispatcherTest, UndecodableArgumentsAreRejectedNamingCommandAndKeyBeforeAnyBodyRuns) {
  const auto missing = call("lv_print_html", R"({})");
  ASSERT_TRUE(missing.has_value());
  ASSERT_FALSE(missing->has_value());
  EXPECT_NE(missing->error().find("lv_print_html"), std::string::npos);
  EXPECT_NE(missing->error().find("request"), std::string::npos);

  const auto bad_width = call("lv_print_html", R"({"request":{"printer_id":"P","html":"","job_name":"J","width_mm":-1}})");
  ASSERT_TRUE(bad_width.has_value());
  ASSERT_FALSE(bad_width->has_value());
  EXPECT_NE(bad_width->error().find("width_mm"), std::string::npos);
  // No file and no process means that the print did not start before the width was refused.
  EXPECT_TRUE(platform.files.empty());
  EXPECT_TRUE(platform.processes.empty());

  const auto url = call("lv_rasterize_receipt_logo", R"({"url":42})");
  ASSERT_TRUE(url.has_value());
  ASSERT_FALSE(url->has_value());
  EXPECT_NE(url->error().find("lv_rasterize_receipt_logo"), std::string::npos);
  EXPECT_NE(url->error().find("url"), std::string::npos);
  // The number 42 must not reach the callback as text.
  EXPECT_TRUE(logo_calls.empty());
}

// Checks keys alone, whatever became of the print itself.
TEST_F(DispatcherTest, PrintReplyAlwaysCarriesItsFourKeys) {
  const auto reply = call("lv_print_html", R"({"request":{"printer_id":"Office","html":"","job_name":"J"}})");
  ASSERT_TRUE(reply && *reply);
  const Json& j = **reply;
  // Asserted, not just expected: the steps below would run past the end of a smaller object.
  ASSERT_EQ(j.size(), 4U);
  auto it = j.begin();
  EXPECT_EQ(it.key(), "ok");
  EXPECT_EQ((++it).key(), "error_message");
  EXPECT_EQ((++it).key(), "native_job_id");
  EXPECT_EQ((++it).key(), "job_id");
}

// An absent value is written as null and its key stays, so a page can read the same four keys
// after any print. The job number is written as a number, not as a string.
TEST(PrintResponseJson, AbsentValuesAreNull) {
  EXPECT_EQ(to_json(printing::PrintHtmlResponse{.ok = true, .error_message = {}, .native_job_id = {}}).dump(),
            R"({"ok":true,"error_message":null,"native_job_id":null,"job_id":null})");
  EXPECT_EQ(to_json(printing::PrintHtmlResponse{.ok = true, .error_message = {}, .native_job_id = "lp:Kitchen", .job_id = 17}).dump(),
            R"({"ok":true,"error_message":null,"native_job_id":"lp:Kitchen","job_id":17})");
}

// The callback's error text arrives unchanged, with no command name added, unlike a decoding
// error.
TEST_F(DispatcherTest, LogoResolvesWithTextOrRejectsWithTheFailureMessage) {
  const auto ok = call("lv_rasterize_receipt_logo", R"({"url":"https://shop.example/logo.png"})");
  ASSERT_TRUE(ok && *ok);
  EXPECT_EQ((*ok)->dump(), R"("1d4c")");
  const auto bad = call("lv_rasterize_receipt_logo", R"({"url":"bad"})");
  ASSERT_TRUE(bad && !*bad);
  EXPECT_EQ(bad->error(), "Logo fetch failed with status 404 Not Found");
  // An empty URL is still a string, so it decodes and is passed on; judging it is left to the
  // callback, as the recorded calls below show.
  const auto empty = call("lv_rasterize_receipt_logo", R"({"url":""})");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(logo_calls, (std::vector<std::string>{"https://shop.example/logo.png", "bad", ""}));
}

// The printer settings' commands, on files in a test folder.
class DispatcherSettingsTest : public ::testing::Test {
 protected:
  // The process id keeps test runs going on at the same time out of each other's folders. Declared
  // first because the store's paths below are built from it.
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("lv-dispatcher-settings-" + std::to_string(::getpid()));
  testing::FakePlatform platform;
  // Collects what the fake spoolers are given, and can make them fail at a chosen step.
  testing::SpoolerLog spooled;
  // Machine and user settings get separate folders, so a test can tell which of the two was
  // written.
  Dispatcher dispatcher{platform, [](std::string_view) -> std::expected<std::string, std::string> { return ""; },
                        app, printing::PrinterSettingsStore({.machine = root / "machine", .user = root / "user"})};

  // The path is the same for each test in one process, so the folder is cleared before as well as
  // after; leftover settings would change the defaults the tests expect.
  void SetUp() override {
    std::filesystem::remove_all(root);
    // Below `root`, so that the clean-up takes the temporary files too.
    platform.temp = root / "tmp";
    platform.make_spooler = testing::fake_spoolers(spooled);
    platform.installed = std::vector<platform::InstalledPrinter>{{.name = "Kitchen", .state = {}, .reasons = {}},
                                                                 {.name = "Bar", .state = {}, .reasons = {}}};
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // `name` must be a known command: the optional is opened without a check, unlike in the fixture
  // above.
  Reply call(std::string_view name, const Json& args) { return *dispatcher.dispatch(name, args); }
};

// Follows one change through four commands on the same dispatcher: set, list, get and print. `Bar`
// is left alone and shows that the settings belong to one printer and what the defaults look like.
TEST_F(DispatcherSettingsTest, SettingsChangeTheListingTheRouteAndTheReceiptBytes) {
  const Reply set = call("lv_set_printer_settings",
                         Json::parse(R"({"printer_id":"Kitchen","settings":{"route":"receipt","width_mm":58,"charset":"cp1252","table_number":16}})"));
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ((*set)["scope"], "machine");
  EXPECT_EQ((*set)["route_reason"], "set by the technician");

  // The listing keeps the platform's order, so 0 is `Kitchen` with its new width and 1 is `Bar`
  // with the default.
  const Reply list = call("lv_list_printers", Json::object());
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[0]["width_mm"], 58);
  EXPECT_EQ((*list)[1]["width_mm"], 80);

  const Reply got = call("lv_get_printer_settings", Json::parse(R"({"printer_ids":["Kitchen","Bar"]})"));
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)[0]["charset"], "cp1252");
  EXPECT_EQ((*got)[1].dump(),
            R"({"printer_id":"Bar","route":"automatic","width_mm":80,"charset":"as-sent","table_number":null,)"
            R"("scope":"default","printer_class":"standard","route_reason":"its name contains no receipt or file printer word"})");

  // The text is an e with an acute accent, which cp1252 has, and a snowman, which it lacks; hence
  // one replaced character, reported in a fifth key. 42 is the fake spooler's job number.
  const Reply printed = call("lv_print_html", Json::parse(R"({"request":{"printer_id":"Kitchen","html":"","text":"\u00e9\u2603","job_name":"J"}})"));
  ASSERT_TRUE(printed);
  EXPECT_EQ(printed->dump(), R"({"ok":true,"error_message":null,"native_job_id":"lp:Kitchen","job_id":42,"replaced_characters":1})");
  ASSERT_EQ(spooled.writes.size(), 1U);
  // The same two characters, written as UTF-8 bytes. The expected bytes come from the encoder
  // itself, so this proves that the stored set and table number reach it, not that its encoding is
  // right.
  EXPECT_EQ(spooled.writes[0], printing::encode_receipt("\xC3\xA9\xE2\x98\x83", {.set = printing::CharacterSet::cp1252, .table_number = 16}).bytes);
}

// The settings must be complete, as the row with a route alone shows. The last two rows are
// complete and fail for their printer: one has an empty id, the other is the preview, which takes
// no settings.
TEST_F(DispatcherSettingsTest, BadSettingsAreRejectedBeforeAnythingIsWritten) {
  for (const char* args : {R"({})", R"({"printer_id":"K"})", R"({"printer_id":1,"settings":{}})",
                           R"({"printer_id":"K","settings":{"route":"receipt"}})",
                           R"({"printer_id":"","settings":{"route":"receipt","width_mm":80,"charset":"as-sent","table_number":null}})",
                           R"({"printer_id":"preview-pdf","settings":{"route":"document","width_mm":80,"charset":"as-sent","table_number":null}})"}) {
    EXPECT_FALSE(call("lv_set_printer_settings", Json::parse(args))) << args;
  }
  // The missing folder shows that the store was not written to, not even for the complete rows.
  EXPECT_FALSE(std::filesystem::exists(root / "machine"));
  // A single id must still come in an array.
  EXPECT_FALSE(call("lv_get_printer_settings", Json::parse(R"({"printer_ids":"Kitchen"})")));
}

// cp850 has neither the euro sign nor the Cyrillic letter, so both print as `?` and `replaced` is
// 2, while the line break passes. Each lists the sets that hold it; utf-8 is the one set in both
// lists, so it alone is in `sets_holding_all`.
TEST_F(DispatcherSettingsTest, PreviewShowsWhatASetPrintsAndWhatCouldHoldTheRest) {
  // In a raw string these escapes are left to the JSON parser, which turns them into the
  // characters.
  const Reply r = call("lv_preview_receipt", Json::parse(R"({"text":"\u20ac 5\n\u0416","charset":"cp850"})"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), R"({"printed":"? 5\n?","replaced":2,"non_ascii":true,"unprintable":[)"
                       R"({"character":"€","code_point":"U+20AC","count":1,"sets":["cp858","cp1252","utf-8"]},)"
                       R"({"character":"Ж","code_point":"U+0416","count":1,"sets":["cp866","utf-8"]}],"sets_holding_all":["utf-8"]})");
  // An unknown set name is refused, not replaced by a default.
  EXPECT_FALSE(call("lv_preview_receipt", Json::parse(R"({"text":"x","charset":"latin1"})")));
}

}  // namespace
}  // namespace lv::bridge

namespace lv::bridge {
namespace {

// A receipt the spooler numbered is handed to the follower with its printer; a print that failed
// or went to the preview has no job to follow.
TEST(DispatcherFollow, OnlyAJobTheSpoolerNumberedIsFollowed) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("lv-dispatcher-follow-" + std::to_string(::getpid()));
  testing::FakePlatform platform;
  platform.temp = root;
  testing::SpoolerLog spooled;
  platform.make_spooler = testing::fake_spoolers(spooled);
  // Filled by the callback through a reference, so it is declared before the dispatcher and
  // outlives it.
  std::vector<std::pair<std::string, std::int64_t>> followed;
  const Dispatcher dispatcher(
      platform, [](std::string_view) -> std::expected<std::string, std::string> { return ""; }, app, {},
      [&followed](std::string printer_id, std::int64_t job_id) { followed.emplace_back(std::move(printer_id), job_id); });
  // Sends the same request each time, so the printer and the spooler's state alone decide the
  // outcome.
  const auto print = [&](std::string_view printer) {
    return *dispatcher.dispatch("lv_print_html", Json{{"request", {{"printer_id", printer}, {"html", "<p>x</p>"},
                                                                   {"text", "Hello"}, {"job_name", "J"}}}});
  };
  ASSERT_EQ((*print("Kitchen_Receipt"))["job_id"], 42);
  // Takes effect on the next print. That call still resolves, with `ok` false, which is why the
  // reply can be opened without a check.
  spooled.fail_at = "write";
  ASSERT_EQ((*print("Kitchen_Receipt"))["ok"], false);
  ASSERT_EQ((*print("preview-pdf"))["job_id"], nullptr);
  std::filesystem::remove_all(root);
  // Comparing the whole list also catches a second entry from the failed print or the preview.
  EXPECT_EQ(followed, (std::vector<std::pair<std::string, std::int64_t>>{{"Kitchen_Receipt", 42}}));
}

// The state is written as a lower-case word, and the reason and message are passed through as they
// are.
TEST(JobEventJson, HasItsFiveKeysInOrder) {
  EXPECT_EQ(to_json(printing::JobEvent{.job_id = 7, .printer_id = "Kitchen", .state = platform::JobState::held,
                                       .reason = "job-hold-until-specified", .message = "Held."}).dump(),
            R"({"job_id":7,"printer_id":"Kitchen","state":"held","reason":"job-hold-until-specified","message":"Held."})");
}

}  // namespace
}  // namespace lv::bridge
