/*
 * Checks the settings kept for each printer, from the text of the settings file to the bytes a
 * print sends. The first tests cover the file format and the choice of route. The store tests then
 * work on real folders below a temporary root: a machine-wide file is written first, a user's file
 * takes over when that fails, and a user's entry is read over the machine-wide one. The last
 * fixture adds a fake platform and spooler to the same store and shows that print_html follows
 * what was stored.
 */
#include "printing/printer_settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "printing/escpos.hpp"
#include "printing/print_html.hpp"
#include "printing/printer_class.hpp"
#include "printing/printer_settings_store.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_spooler.hpp"

namespace lv::printing {
namespace {

namespace fs = std::filesystem;

// Differs from the defaults, so getting it back proves that an entry was really stored and read.
const PrinterSettings receipt_cp858{
    .route = RouteChoice::receipt, .width_mm = 58, .charset = {.set = CharacterSet::cp858, .table_number = 19}};

// Puts the given members into an otherwise valid file, so that a refused case is refused for its
// printer entry and not for the frame around it.
std::string file_with(std::string_view printers) {
  return R"({"version":1,"printers":{)" + std::string(printers) + "}}";
}

// The second name has quotes, a slash and a backslash, which must be escaped in JSON and come back
// unchanged.
TEST(SettingsFile, ReadsBackWhatItWrites) {
  const PrinterSettingsMap map{{"Kitchen", receipt_cp858},
                               {"Bar \"TM\" / ..\\x", {.route = RouteChoice::document, .width_mm = 80, .charset = with_common_number(CharacterSet::utf8)}}};
  const auto read = parse_settings_file(settings_file_text(map));
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(*read, map);
}

// Settings files come from outside: anything but the exact form is refused whole, with the reason.
class SettingsFileRefused : public ::testing::TestWithParam<std::string> {};

TEST_P(SettingsFileRefused, WithAReason) {
  const auto read = parse_settings_file(GetParam());
  ASSERT_FALSE(read) << GetParam();
  EXPECT_FALSE(read.error().text.empty());
}

// A complete entry. The rows that use it are therefore refused for the printer's name alone:
// empty, with a NUL, or with a line break.
const std::string good = R"({"route":"receipt","width_mm":58,"charset":"cp858","table_number":19})";

// Numbers must have the right JSON type as well as the right value: 58.0 and "58" are refused just
// like 57, and 1.0 is no version 1. A table number has to fit one byte, so 256 and -1 fail. Words
// are matched exactly, case included, and both missing and additional members are refused. "utf-8"
// does not take table number 0, although 0 is what cp437 commonly uses. The last text is one byte
// over the size limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileRefused,
    ::testing::Values("", "[]", "{", R"({"printers":{}})", R"({"version":2,"printers":{}})",
                      R"({"version":1.0,"printers":{}})", R"({"version":1,"printers":[]})",
                      R"({"version":1,"printers":{},"extra":1})", file_with(R"("":)" + good),
                      file_with(R"("a\u0000b":)" + good), file_with(R"("a\nb":)" + good),
                      file_with(R"("K":{"route":"receipt","width_mm":58,"charset":"cp858"})"),
                      file_with(R"("K":{"route":"receipt","width_mm":58,"charset":"cp858","table_number":19,"x":1})"),
                      file_with(R"("K":{"route":"Receipt","width_mm":58,"charset":"cp858","table_number":19})"),
                      file_with(R"("K":{"route":"receipt","width_mm":57,"charset":"cp858","table_number":19})"),
                      file_with(R"("K":{"route":"receipt","width_mm":58.0,"charset":"cp858","table_number":19})"),
                      file_with(R"("K":{"route":"receipt","width_mm":"58","charset":"cp858","table_number":19})"),
                      file_with(R"("K":{"route":"receipt","width_mm":58,"charset":"CP858","table_number":19})"),
                      file_with(R"("K":{"route":"receipt","width_mm":58,"charset":"cp858","table_number":256})"),
                      file_with(R"("K":{"route":"receipt","width_mm":58,"charset":"cp858","table_number":-1})"),
                      file_with(R"("K":{"route":"receipt","width_mm":58,"charset":"cp858","table_number":null})"),
                      file_with(R"("K":{"route":"receipt","width_mm":58,"charset":"utf-8","table_number":0})"),
                      file_with(R"("K":{"route":"receipt","width_mm":58,"charset":"as-sent","table_number":[]})"),
                      file_with(R"("K":[1,[2,[3]]])"), std::string(max_settings_file_bytes + 1, ' ')));

// The route the technician chose beats the name rule both ways; the preview printer stays itself.
TEST(RouteSetting, BeatsTheNameRuleBothWays) {
  struct Case {
    std::string id;
    RouteChoice route;
    PrinterClass expected;
    std::string reason;
  };
  // The reason shows where the decision came from. With the automatic route it quotes the word
  // that matched, such as 'star' inside "Mustard_Office", or says that none did. With a chosen
  // route it names the technician, whatever words the name contains.
  const std::vector<Case> cases{
      {"Front_Counter", RouteChoice::automatic, PrinterClass::standard, "its name contains no receipt or file printer word"},
      {"Front_Counter", RouteChoice::receipt, PrinterClass::receipt, "set by the technician"},
      {"Mustard_Office", RouteChoice::automatic, PrinterClass::receipt, "its name contains 'star'"},
      {"Mustard_Office", RouteChoice::document, PrinterClass::standard, "set by the technician"},
      {"EPSON TM-T20", RouteChoice::virtual_document, PrinterClass::virtual_document, "set by the technician"},
      {"EPSON TM-T20", RouteChoice::automatic, PrinterClass::receipt, "its name contains 'tm-'"},
      {"Office PDF", RouteChoice::automatic, PrinterClass::virtual_document, "its name contains 'pdf'"},
      {"preview-pdf", RouteChoice::receipt, PrinterClass::preview, "the preview printer"},
  };
  // classify_printer and explain_route are both asked, because the class one returns must agree
  // with the class the other explains.
  for (const Case& c : cases) {
    EXPECT_EQ(classify_printer(c.id, c.route), c.expected) << c.id;
    const RouteDecision decision = explain_route(c.id, c.route);
    EXPECT_EQ(decision.printer_class, c.expected) << c.id;
    EXPECT_EQ(decision.reason, c.reason) << c.id;
  }
}

// Opened in binary so that the text compares byte for byte on every platform. A file that cannot
// be opened gives an empty string, not an error.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a store on real folders that do not exist yet, so the first successful set also
// has to create them. The members depend on their order: folders is built from root, and store
// from folders.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time out of each other's folders.
  fs::path root = fs::temp_directory_path() / ("lv-printer-settings-" + std::to_string(::getpid()));
  SettingsFolders folders{.machine = root / "machine", .user = root / "user"};
  PrinterSettingsStore store{folders};

  // Clears what an interrupted run with the same process id may have left. A derived fixture that
  // overrides this has to call it before it puts anything below root.
  void SetUp() override { fs::remove_all(root); }
  void TearDown() override { fs::remove_all(root); }

  // A machine-wide folder that does not exist and cannot be made, by root either: in the kernel's
  // own file system, or on a drive that does not exist.
#ifdef _WIN32
  const fs::path unwritable = "Q:\\lv-no-such-drive\\machine";
#else
  const fs::path unwritable = "/proc/lv-no-such-folder/machine";
#endif
};

// A missing file is a normal state and not an error: get succeeds and marks the result as
// defaults.
TEST_F(SettingsStoreTest, WithoutFilesEveryPrinterHasTheDefaults) {
  const auto got = store.get("Kitchen");
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ(got->settings, PrinterSettings{});
  EXPECT_EQ(got->scope, SettingsScope::defaults);
}

// The id looks like a relative path on purpose. If it were ever used as a file name, the entry
// would land outside the machine folder.
TEST_F(SettingsStoreTest, SettingsGoToTheMachineWideFileAndHoldForAnotherUser) {
  const auto saved = store.set("../../Kitchen", receipt_cp858);
  ASSERT_TRUE(saved) << saved.error().text;
  EXPECT_EQ(saved->scope, SettingsScope::machine);
  // The id is a key in the one file, never a name on disk.
  EXPECT_EQ(std::distance(fs::directory_iterator(folders.machine), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::exists(folders.machine / settings_file_name));
  // The user's file is only a fallback, so a successful machine-wide save does not even create its
  // folder.
  EXPECT_FALSE(fs::exists(folders.user));
#ifndef _WIN32
  // Readable by everyone but writable only by the owner; without the read bits, another user's
  // store could not load the shared settings.
  EXPECT_EQ(fs::status(folders.machine / settings_file_name).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
#endif
  // Shares only the machine folder with the first store, so the settings can have come from
  // nowhere else.
  const PrinterSettingsStore other_user({.machine = folders.machine, .user = root / "other-user"});
  const auto got = other_user.get("../../Kitchen");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->settings, receipt_cp858);
  EXPECT_EQ(got->scope, SettingsScope::machine);

  // The defaults take the printer out of the file.
  ASSERT_TRUE(store.set("../../Kitchen", PrinterSettings{}));
  // The file itself stays, holding an empty set of printers, instead of being deleted.
  EXPECT_EQ(read(folders.machine / settings_file_name), settings_file_text({}));
}

TEST_F(SettingsStoreTest, WhenTheMachineWideFileCannotBeWrittenTheUsersOwnHoldsAndIsReadOverIt) {
  // Puts "Kitchen" into the machine-wide file first, so that there is an entry for the user's file
  // to override later.
  ASSERT_TRUE(store.set("Kitchen", receipt_cp858));
  // With an empty user path this store shows what the machine-wide file alone says.
  const PrinterSettingsStore shared_only({.machine = folders.machine, .user = {}});
  // Another store for the same user whose machine-wide folder cannot be written.
  const PrinterSettingsStore blocked({.machine = unwritable, .user = folders.user});
  const PrinterSettings bar{.route = RouteChoice::receipt, .width_mm = 80, .charset = with_common_number(CharacterSet::utf8)};
  // The save counts as successful although the machine-wide write failed. The scope tells where
  // the settings went, and machine_failure keeps the reason for the caller to show.
  const auto saved = blocked.set("Bar", bar);
  ASSERT_TRUE(saved) << saved.error().text;
  EXPECT_EQ(saved->scope, SettingsScope::user);
  ASSERT_TRUE(saved->machine_failure.has_value());
  // This part of the folder name is common to both platforms' unwritable paths, so the check holds
  // on either.
  EXPECT_NE(saved->machine_failure->find("lv-no-such-"), std::string::npos) << *saved->machine_failure;
  EXPECT_EQ(blocked.get("Bar")->scope, SettingsScope::user);

  // The user's file is read over the machine-wide one.
  const PrinterSettingsStore both({.machine = folders.machine, .user = folders.user});
  const PrinterSettings kitchen_utf8{.route = RouteChoice::receipt, .width_mm = 80, .charset = with_common_number(CharacterSet::utf8)};
  // Writes "Kitchen" to the user's file only. From here on both files have an entry for it, 58 mm
  // with cp858 in the machine-wide one and 80 mm with UTF-8 in the user's, and "Bar" must survive
  // the rewrite.
  ASSERT_TRUE(PrinterSettingsStore({.machine = unwritable, .user = folders.user}).set("Kitchen", kitchen_utf8));
  EXPECT_EQ(both.get("Bar")->settings, bar);
  EXPECT_EQ(both.get("Kitchen")->settings, kitchen_utf8);
  EXPECT_EQ(both.get("Kitchen")->scope, SettingsScope::user);
  // The fallback saves left the machine-wide entry as it was.
  EXPECT_EQ(shared_only.get("Kitchen")->settings, receipt_cp858);

  // Once the machine-wide file takes the printer again, the user's entry goes.
  ASSERT_TRUE(both.set("Kitchen", receipt_cp858));
  // If the user's entry were left in place, it would go on hiding the settings just saved. Only
  // the saved printer is taken out; "Bar" keeps its user entry.
  EXPECT_EQ(both.get("Kitchen")->scope, SettingsScope::machine);
  EXPECT_EQ(both.get("Bar")->scope, SettingsScope::user);
}

// A file that cannot be parsed is an error for get, not a reason to fall back to the defaults. set
// fails too, since writing a new file would lose entries that a person could still repair by hand,
// and the comparison at the end shows that the bytes did not change.
TEST_F(SettingsStoreTest, ABrokenFileIsNamedAndNeverWrittenOver) {
  fs::create_directories(folders.machine);
  std::ofstream(folders.machine / settings_file_name) << R"({"version":1,"printers":{"K":{"route":"raw"}}})";
  const auto got = store.get("K");
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().text.find("printer-settings.json"), std::string::npos) << got.error().text;
  EXPECT_NE(got.error().text.find("correct the file or delete it"), std::string::npos) << got.error().text;
  EXPECT_FALSE(store.set("K", receipt_cp858));
  EXPECT_EQ(read(folders.machine / settings_file_name), R"({"version":1,"printers":{"K":{"route":"raw"}}})");
}

// In order: empty, with a control character, one byte too long, and not valid UTF-8. The file
// parser refuses an empty name or one with control characters as well, so set must not write them.
TEST_F(SettingsStoreTest, BadIdsAreRefused) {
  for (const std::string& id : {std::string(), std::string("a\tb"), std::string(max_printer_id_bytes + 1, 'x'), std::string("\xFF")})
    EXPECT_FALSE(store.set(id, receipt_cp858)) << id;
}

// Printing follows the settings, whatever page prints.
class PrintWithSettings : public SettingsStoreTest {
 protected:
  testing::FakePlatform platform;
  testing::SpoolerLog spooled;

  // The base goes first because it deletes root. The platform's temporary folder lies below root,
  // so TearDown removes whatever a print writes there. Spooler calls are recorded in spooled, and
  // every process reports success.
  void SetUp() override {
    SettingsStoreTest::SetUp();
    platform.temp = root / "tmp";
    platform.make_spooler = testing::fake_spoolers(spooled);
    platform.on_process = [](const platform::ProcessRequest&) { return testing::exited(0); };
  }

  PrintHtmlResponse print(const std::string& printer, const std::string& text) {
    return print_html({.printer_id = printer, .html = "<p>x</p>", .text = text, .width_mm = std::nullopt, .job_name = "J"},
                      platform, store);
  }
};

// By its name this printer would be a standard one, so raw bytes prove that the stored route was
// used. Of the characters above ASCII, cp858 has the ü and the euro sign but not the snowman,
// hence one replacement.
TEST_F(PrintWithSettings, AReceiptRouteSendsConvertedBytesAndCountsReplacements) {
  ASSERT_TRUE(store.set("Front_Counter", receipt_cp858));
  const PrintHtmlResponse r = print("Front_Counter", "M\xC3\xBCller \xE2\x82\xAC \xE2\x98\x83");
  EXPECT_TRUE(r.ok) << r.error_message.value_or("");
  EXPECT_EQ(r.replaced_characters, 1U);
  EXPECT_TRUE(platform.processes.empty());
  ASSERT_EQ(spooled.writes.size(), 1U);
  EXPECT_EQ(spooled.writes[0], encode_receipt("M\xC3\xBCller \xE2\x82\xAC \xE2\x98\x83", receipt_cp858.charset).bytes);
}

// The name contains "star", so without the setting this would be a raw receipt. The job goes
// through one process instead, and the replacement count stays unset because no text was
// converted.
TEST_F(PrintWithSettings, ADocumentRouteSendsNothingRawToAPrinterNamedLikeAReceiptPrinter) {
  ASSERT_TRUE(store.set("Mustard_Office", {.route = RouteChoice::document}));
  const PrintHtmlResponse r = print("Mustard_Office", "Hello");
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.replaced_characters.has_value());
  EXPECT_TRUE(spooled.writes.empty());
  EXPECT_EQ(platform.processes.size(), 1U);
}

// The count is unset here and not 0: without a chosen character set, nothing is converted and
// nothing is counted.
TEST_F(PrintWithSettings, WithoutSettingsTheReceiptBytesAreTodays) {
  const PrintHtmlResponse r = print("Kitchen Receipt", "M\xC3\xBCller");
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.replaced_characters.has_value());
  ASSERT_EQ(spooled.writes.size(), 1U);
  EXPECT_EQ(spooled.writes[0], encode_receipt("M\xC3\xBCller"));
}

// The settings are read before any spooler is made. Printing with defaults instead could send the
// job down the wrong route, so the print stops and passes on the file's error.
TEST_F(PrintWithSettings, ABrokenSettingsFileStopsThePrintWithItsName) {
  fs::create_directories(folders.machine);
  std::ofstream(folders.machine / settings_file_name) << "{";
  const PrintHtmlResponse r = print("Kitchen Receipt", "Hello");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error_message.value_or("").starts_with("Print handoff failed: the printer settings in "))
      << r.error_message.value_or("");
  EXPECT_EQ(spooled.spoolers_made, 0);
}

}  // namespace
}  // namespace lv::printing
