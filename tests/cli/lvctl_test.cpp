/*
 * Runs the lvctl command line in two ways and checks the exit status, standard output and standard
 * error of each run. Most tests call lvctl_main in this process with string streams and a
 * dispatcher built on a fake platform, so arguments go through the real parsing and dispatch and
 * come back as a CliRun. A table covers verbs, options and failures by status, and a second
 * fixture keeps printer settings in a temporary folder. The last tests start the built executable
 * as a child process, to check what only a real process has: its exit code, pipes, and a standard
 * output that cannot be written.
 */
#include "cli/lvctl.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "base/json_input.hpp"
#include "platform/platform.hpp"
#include "shell/app_identity.hpp"
#include "support/fake_platform.hpp"

namespace lv::cli {
namespace {

// What one in-process run left behind. The two streams are kept apart because the tests check
// which of them carries the reply and which the failure.
struct CliRun {
  int code;
  std::string out;
  std::string err;
};

class LvctlTest : public ::testing::Test {
 protected:
  // Declared before the dispatcher because members are initialised in declaration order and the
  // dispatcher's initialiser uses it. Tests can also look at it after a run.
  testing::FakePlatform platform;
  // The logo fetcher fails with a fixed message whatever the URL, so no test needs a network and
  // the rejection can be compared word for word.
  bridge::Dispatcher dispatcher{platform, [](std::string_view) -> std::expected<std::string, std::string> {
                                  return std::unexpected(std::string("Logo fetch failed with status 599 <unknown status code>"));
                                },
                                shell::app_identity()};

  // The arguments start at the verb, without a program name. They are views, so a string built by
  // a test must outlive the call. With no input given, standard input is at its end from the
  // start.
  CliRun run(std::vector<std::string_view> args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = lvctl_main(args, dispatcher, in, out, err);
    return {code, out.str(), err.str()};
  }
};

TEST_F(LvctlTest, ResolvedReplyIsJsonAndANewlineWithExitZero) {
  const CliRun r = run({"invoke", "lv_app_info"});
  EXPECT_EQ(r.code, 0);
  // The newline is a literal of its own because inside the raw string it would be a backslash and
  // an n.
  EXPECT_EQ(r.out, R"({"name":"Lumenvale","version":"0.1.1","platform":"linux","release_channel":"production"})" "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(LvctlTest, RejectionIsTheMessageAsAJsonStringOnStandardErrorWithExitOne) {
  const CliRun r = run({"invoke", "lv_rasterize_receipt_logo", R"({"url":"http://127.0.0.1/x"})"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  // The quotes belong to the output: a rejection is written as a JSON string, while messages from
  // lvctl itself, such as the one for an unknown command, are plain text starting with "lvctl: ".
  EXPECT_EQ(r.err, "\"Logo fetch failed with status 599 <unknown status code>\"\n");
}

// A reply that reports a failure is still the reply (a script may read it), but the run fails.
TEST_F(LvctlTest, AReplyWithOkFalseExitsOneAndNamesTheFailureOnStandardError) {
  const CliRun r = run({"invoke", "lv_print_html",
                        R"({"request":{"printer_id":"preview-pdf","html":"<p>x</p>","job_name":"Order 1"}})"});
  EXPECT_EQ(r.code, 1);
  // Here both streams carry something: the whole reply stays on standard output, and the failure
  // is repeated on standard error. A rejected command leaves standard output empty.
  EXPECT_TRUE(r.out.starts_with(R"({"ok":false,"error_message":")")) << r.out;
  EXPECT_TRUE(r.err.starts_with("lvctl: lv_print_html failed: ")) << r.err;
  EXPECT_NE(r.err.find("program not found"), std::string::npos) << r.err;
}

// Every verb, option and kind of failure: the exit status, and which stream carries what.
struct ExitCase {
  // Views of string literals, which live as long as the program, so copies of a case held by the
  // test framework stay valid.
  std::vector<std::string_view> args;
  int code;
  std::string_view out_has;  // empty: nothing on standard output
  std::string_view err_has;  // empty: nothing on standard error
};

// Takes the fixture for its platform and dispatcher and adds only the parameter interface, since
// TestWithParam would bring in a second Test base. Each row gets a fresh fixture, so rows cannot
// affect one another.
class LvctlExitCodes : public LvctlTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(LvctlExitCodes, ExitStatusAndStreams) {
  const ExitCase& c = GetParam();
  // Every row gets the same standard input. The plain encode-receipt row relies on it, as it looks
  // for "Hello" in the output.
  const CliRun r = run(c.args, "Hello\n");
  EXPECT_EQ(r.code, c.code) << r.out << r.err;
  // An empty expectation needs its own branch: find with an empty string succeeds on any text, so
  // stray output would go unnoticed.
  if (c.out_has.empty())
    EXPECT_EQ(r.out, "");
  else
    EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
  if (c.err_has.empty())
    EXPECT_EQ(r.err, "");
  else
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
}

// The app_info reply expected above holds the same version number, so both change together.
constexpr std::string_view version_line = "lvctl (Lumenvale) 0.1.1\n";

// Status 0 is done, 1 a command that ran and failed, 2 bad usage or input. Some rows pin down
// close distinctions. A help option wins over incomplete arguments: `printer-settings set A
// --help` gives 0, without `--help` it gives 2. After `--`, a name with a leading dash is a file,
// so `-no-such-logo.png` fails with 1 as a file that cannot be opened, while a bare `-x` is bad
// usage. A missing image gives 1 but a directory gives 2. Command names are case-sensitive, and
// table number 256 is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, LvctlExitCodes,
    ::testing::Values(
        // help and version, before or after any verb
        ExitCase{{"--help"}, 0, "invoke <command> [<args-json>]", ""},
        ExitCase{{"-h"}, 0, "raster <image-file>", ""}, ExitCase{{"help"}, 0, "encode-receipt", ""},
        ExitCase{{"help", "raster"}, 0, "usage: lvctl raster <image-file>", ""},
        ExitCase{{"invoke", "--help"}, 0, "lv_rasterize_receipt_logo    {\"url\":", ""},
        ExitCase{{"invoke", "lv_print_html", "-h"}, 0, "usage: lvctl invoke", ""},
        ExitCase{{"raster", "--help"}, 0, "usage: lvctl raster", ""},
        ExitCase{{"encode-receipt", "--help"}, 0, "usage: lvctl encode-receipt", ""},
        ExitCase{{"printer-settings", "set", "A", "--help"}, 0, "usage: lvctl printer-settings", ""},
        ExitCase{{"logo-cache", "-h"}, 0, "usage: lvctl logo-cache list|clear", ""},
        ExitCase{{"diagnose", "--help"}, 0, "usage: lvctl diagnose [<archive-file>]", ""},
        // the usage names every verb
        ExitCase{{"--help"}, 0, "printer-settings [show|set|reset <printer-id> [<options>]]", ""},
        ExitCase{{"--help"}, 0, "logo-cache list|clear", ""}, ExitCase{{"--help"}, 0, "diagnose [<archive-file>]", ""},
        ExitCase{{"--help"}, 0, "lv_set_printer_settings", ""},
        ExitCase{{"--version"}, 0, version_line, ""}, ExitCase{{"invoke", "--version"}, 0, version_line, ""},
        // done
        ExitCase{{"invoke", "lv_app_info"}, 0, "\"name\":\"Lumenvale\"", ""},
        ExitCase{{"invoke", "lv_app_info", "{}"}, 0, "\"name\":\"Lumenvale\"", ""},
        ExitCase{{"encode-receipt"}, 0, "Hello", ""},
        // the command failed
        ExitCase{{"invoke", "lv_rasterize_receipt_logo", R"({"url":"x"})"}, 1, "", "Logo fetch failed"},
        ExitCase{{"invoke", "lv_print_html", "{}"}, 1, "", "missing required key `request`"},
        ExitCase{{"raster", "/no/such/logo.png"}, 1, "", "cannot open `/no/such/logo.png`"},
        ExitCase{{"raster", "--", "-no-such-logo.png"}, 1, "", "cannot open `-no-such-logo.png`"},
        // bad usage or input
        ExitCase{{}, 2, "", "usage: lvctl <verb>"}, ExitCase{{"frobnicate"}, 2, "", "unknown verb `frobnicate`"},
        ExitCase{{"--frobnicate"}, 2, "", "unknown option `--frobnicate`"},
        ExitCase{{"invoke"}, 2, "", "usage: lvctl invoke <command>"},
        ExitCase{{"invoke", "lv_nothing"}, 2, "", "`lv_nothing` is not handled"},
        ExitCase{{"invoke", "LV_APP_INFO"}, 2, "", "is not handled"},
        ExitCase{{"invoke", "lv_app_info", "not json"}, 2, "", "the arguments `not json` are not JSON"},
        ExitCase{{"invoke", "lv_app_info", "{not json"}, 2, "", "are not JSON"},
        ExitCase{{"invoke", "lv_app_info", "+80"}, 2, "", "the arguments `+80` are not JSON"},
        ExitCase{{"invoke", "lv_app_info", "[]"}, 2, "", "must be one JSON object, not array `[]`"},
        ExitCase{{"invoke", "lv_app_info", "80"}, 2, "", "must be one JSON object, not number `80`"},
        ExitCase{{"invoke", "lv_app_info", "{}", "extra"}, 2, "", "usage: lvctl invoke"},
        ExitCase{{"encode-receipt", "extra"}, 2, "", "usage: lvctl encode-receipt"},
        ExitCase{{"raster"}, 2, "", "usage: lvctl raster"}, ExitCase{{"raster", "-x"}, 2, "", "usage: lvctl raster"},
        ExitCase{{"raster", "a.png", "b.png"}, 2, "", "usage: lvctl raster"},
        ExitCase{{"raster", "/"}, 2, "", "is not a regular file"},
        ExitCase{{"encode-receipt", "--charset", "latin1"}, 2, "", "unknown character set `latin1`"},
        ExitCase{{"encode-receipt", "--charset"}, 2, "", "usage: lvctl encode-receipt"},
        ExitCase{{"encode-receipt", "--charset", "cp437", "--charset", "cp850"}, 2, "", "usage: lvctl encode-receipt"},
        ExitCase{{"encode-receipt", "--table-number", "3"}, 2, "", "--table-number takes a number"},
        ExitCase{{"encode-receipt", "--charset", "cp437", "--table-number", "256"}, 2, "", "--table-number takes"},
        ExitCase{{"printer-settings", "show"}, 2, "", "usage: lvctl printer-settings"},
        ExitCase{{"printer-settings", "show", "A", "B"}, 2, "", "usage: lvctl printer-settings"},
        ExitCase{{"printer-settings", "set", "A"}, 2, "", "usage: lvctl printer-settings"},
        ExitCase{{"printer-settings", "set", "A", "--colour", "red"}, 2, "", "usage: lvctl printer-settings"},
        ExitCase{{"printer-settings", "forget", "A"}, 2, "", "usage: lvctl printer-settings"},
        ExitCase{{"logo-cache"}, 2, "", "usage: lvctl logo-cache"},
        ExitCase{{"logo-cache", "forget"}, 2, "", "usage: lvctl logo-cache"},
        ExitCase{{"diagnose", "a.tar", "b.tar"}, 2, "", "usage: lvctl diagnose"}));

// Brackets that always balance, such as "[[]]" for depth 2, so depth is the only ground for
// refusing the text.
std::string nested_array(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// lvctl's arguments are bounded like a page's: to the bound they reach the command, past it they are
// refused as bad arguments, and the rejection quotes only the start of a value.
TEST_F(LvctlTest, ArgumentsNestedPastTheBoundAreRefused) {
  const std::string request = R"({"request":{"printer_id":"P","html":"","job_name":"J","width_mm":)";
  // Zero extra levels lands exactly on the bound, one is the first depth past it, and 65,000 is
  // far beyond it.
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}, std::size_t{65'000}}) {
    SCOPED_TRACE(extra);
    // The surrounding object is one level itself, hence the minus one: with a bound of 256, 255
    // arrays inside it make 256.
    const std::string info_args = R"({"x":)" + nested_array(max_json_depth - 1 + extra) + "}";
    // Two objects are already open around `width_mm`, so 254 arrays reach the same 256 levels.
    const std::string print_args = request + nested_array(max_json_depth - 2 + extra) + "}}";
    const CliRun info = run({"invoke", "lv_app_info", info_args});
    const CliRun print = run({"invoke", "lv_print_html", print_args});
    // At the bound both texts reach their command. lv_app_info succeeds despite the extra key,
    // while lv_print_html rejects the array as a width, which gives status 1 and not 2. Of the 254
    // opening brackets the message quotes 48, then "...".
    if (extra == 0) {
      EXPECT_EQ(info.code, 0);
      EXPECT_EQ(print.code, 1);
      EXPECT_EQ(print.err, "\"invalid args `request` for command `lv_print_html`: invalid value: " +
                               std::string(48, '[') + "..., expected an integer from 0 to 65535 or null for `width_mm`\"\n");
    } else {
      for (const CliRun* r : {&info, &print}) {
        EXPECT_EQ(r->code, 2);
        EXPECT_EQ(r->out, "");
        EXPECT_NE(r->err.find("nested at most 256 levels deep"), std::string::npos) << r->err;
        // Text that is too deep must get its own message, since calling well-formed JSON "not
        // JSON" would mislead the user.
        EXPECT_EQ(r->err.find("not JSON"), std::string::npos) << r->err;
      }
    }
  }
  // Checked once, after all six runs: neither the rejected print nor the refused ones may leave a
  // file on the platform.
  EXPECT_TRUE(platform.files.empty());
}

TEST_F(LvctlTest, AnUnknownCommandIsQuotedShort) {
  const std::string name(100'000, 'x');
  const CliRun r = run({"invoke", name});
  EXPECT_EQ(r.code, 2);
  // The exact comparison also bounds the length: 100,000 characters go in and 48 come back.
  EXPECT_EQ(r.err, "lvctl: command `" + std::string(48, 'x') + "...` is not handled (lvctl invoke --help lists them)\n");
}

TEST_F(LvctlTest, EncodeReceiptRefusesTextThatIsNotUtf8) {
  // In UTF-8 the byte E9 opens a three-byte sequence, but a newline follows it, so the text is
  // malformed. The empty output shows that the valid "caf" before it is not sent on its own.
  const CliRun r = run({"encode-receipt"}, "caf\xE9\n");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("UTF-8"), std::string::npos);
}

TEST_F(LvctlTest, EncodeReceiptConvertsIntoTheNamedSetAndSaysWhatItReplaced) {
  // The input is a euro sign and a snowman. cp858 has the euro, as the byte D5, but no snowman, so
  // that one becomes "?".
  const CliRun r = run({"encode-receipt", "--charset", "cp858", "--table-number", "5"}, "\xE2\x82\xAC\xE2\x98\x83\n");
  EXPECT_EQ(r.code, 0);
  // The length is spelled out because the bytes include zeros, at which a string built from the
  // pointer alone would end. The 5 after 1B 74 is the number given with --table-number.
  EXPECT_EQ(r.out, std::string("\x1B\x40\x1D\x4C\x00\x00\x1D\x57\x40\x02" "\x1B\x74\x05" "\xD5?\r\n"
                               "\r\n\r\n\r\n\x1D\x56\x42\x00", 27));
  // Only the snowman is counted, as the euro was converted. A replacement is reported but does not
  // fail the run.
  EXPECT_EQ(r.err, "lvctl: 1 character(s) that cp858 cannot hold were sent as \"?\"\n");
  // "as-sent" is the default's name: the bytes as they came.
  EXPECT_EQ(run({"encode-receipt", "--charset", "as-sent"}, "\xC3\xBC").out, run({"encode-receipt"}, "\xC3\xBC").out);
}

// The printer settings through lvctl, in files of a test folder.
class LvctlSettings : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time out of each other's folder. The
  // member comes before the dispatcher, whose settings store is built from it.
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("lv-lvctl-settings-" + std::to_string(::getpid()));
  testing::FakePlatform platform;
  // The store gets both its machine and its user folder under root, so these tests leave the real
  // printer settings of the computer alone.
  bridge::Dispatcher dispatcher{platform, [](std::string_view) -> std::expected<std::string, std::string> { return ""; },
                                shell::app_identity(),
                                printing::PrinterSettingsStore({.machine = root / "machine", .user = root / "user"})};

  // Cleared before the test as well as after it, because a killed run leaves its folder behind and
  // process ids are reused. Removing a folder that does not exist is not an error.
  void SetUp() override { std::filesystem::remove_all(root); }
  void TearDown() override { std::filesystem::remove_all(root); }

  CliRun run(std::vector<std::string_view> args) {
    std::istringstream in;
    std::ostringstream out, err;
    const int code = lvctl_main(args, dispatcher, in, out, err);
    return {code, out.str(), err.str()};
  }
};

// The steps build on one another and must stay in this order: each one reads or changes what the
// earlier ones saved.
TEST_F(LvctlSettings, SetShowAndResetOnePrinter) {
  EXPECT_EQ(run({"printer-settings"}).out, "");
  const CliRun set = run({"printer-settings", "set", "Front Counter", "--route", "receipt", "--charset", "cp866", "--width", "58"});
  EXPECT_EQ(set.code, 0) << set.out << set.err;
  // No table number was given, yet the reply has 17: it is filled in when the set is chosen.
  // `saved_to` and `machine_failure` appear only in the reply to a change, not in what `show`
  // prints.
  EXPECT_EQ(set.out, R"({"printer_id":"Front Counter","route":"receipt","width_mm":58,"charset":"cp866","table_number":17,)"
                     R"("scope":"machine","printer_class":"receipt","route_reason":"set by the technician",)"
                     R"("saved_to":"machine","machine_failure":null})" "\n");
  // Options not given keep their values.
  EXPECT_EQ(run({"printer-settings", "set", "Front Counter", "--table-number", "59"}).code, 0);
  // Only the table number differs from before. With a single printer saved, the plain listing is
  // the same one line as `show`, so both are compared with this string.
  const std::string shown = R"({"printer_id":"Front Counter","route":"receipt","width_mm":58,"charset":"cp866",)"
                            R"("table_number":59,"scope":"machine","printer_class":"receipt","route_reason":"set by the technician"})" "\n";
  EXPECT_EQ(run({"printer-settings", "show", "Front Counter"}).out, shown);
  EXPECT_EQ(run({"printer-settings"}).out, shown);

  // A known option with a bad value reaches the command and is rejected with 1, whereas an unknown
  // option such as `--colour` is bad usage and gives 2.
  const CliRun bad = run({"printer-settings", "set", "Front Counter", "--width", "62"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.out, "");
  // The message quotes the value as "62", and since the message is itself written as a JSON
  // string, those inner quotes come out escaped.
  EXPECT_EQ(bad.err, "\"invalid settings: `width_mm` must be 58 or 80, not \\\"62\\\"\"\n");

  EXPECT_EQ(run({"printer-settings", "reset", "Front Counter"}).code, 0);
  // A reset printer can still be shown: it reports the default scope instead of failing as
  // unknown.
  EXPECT_NE(run({"printer-settings", "show", "Front Counter"}).out.find(R"("scope":"default","printer_class":"standard")"),
            std::string::npos);
  // The preview printer does not accept the receipt route.
  EXPECT_EQ(run({"printer-settings", "set", "preview-pdf", "--route", "receipt"}).code, 1);
}

// The real executable, end to end: exit codes and streams as a script sees them.
TEST(LvctlBinary, AnswersAppInfoAndListsAtLeastThePreviewPrinter) {
  auto info = platform::system_platform().run_process({.program = LVCTL_PATH, .args = {"invoke", "lv_app_info"}, .capture_output = true});
  // An assertion, not an expectation, because the lines below dereference the result, which is
  // undefined when the process could not be run.
  ASSERT_TRUE(info);
  EXPECT_EQ(info->exit_code, 0U);
  // The expected name comes from the platform the test runs on, so the check holds on each system.
  EXPECT_NE(info->out.find("\"platform\":\"" + std::string(platform::os_name(platform::system_platform().os())) + "\""), std::string::npos);

  auto printers = platform::system_platform().run_process(
      {.program = LVCTL_PATH, .args = {"invoke", "lv_list_printers"}, .capture_output = true});
  ASSERT_TRUE(printers);
  EXPECT_EQ(printers->exit_code, 0U);
  // Searched for and not compared whole, because the other printers in the list depend on the
  // machine.
  EXPECT_NE(printers->out.find(R"({"id":"preview-pdf","display_name":"Preview PDF")"), std::string::npos);

  auto unknown = platform::system_platform().run_process({.program = LVCTL_PATH, .args = {"invoke", "nope"}, .capture_output = true});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->exit_code, 2U);
  EXPECT_EQ(unknown->out, "");
}

// Needs a POSIX shell; the Windows build checks the untranslated bytes in tests/platform.
#ifndef _WIN32
TEST(LvctlBinary, EncodesAReceiptFromStandardInputToStandardOutput) {
  // The runner gives its child an empty standard input, so a shell pipes the text in; the
  // executable's path is passed as an argument, never spliced into the script.
  auto run = platform::system_platform().run_process(
      {.program = "sh", .args = {"-c", "printf Hello | \"$0\" encode-receipt", LVCTL_PATH}, .capture_output = true});
  ASSERT_TRUE(run);
  // A pipeline's status is that of its last command, so this is lvctl's exit code and not that of
  // printf.
  EXPECT_EQ(run->exit_code, 0U);
  EXPECT_EQ(run->err, "");
  // printf sends no newline, yet the line ends in CR LF. Without --charset no 1B 74 sequence is
  // sent, unlike in the cp858 test.
  EXPECT_EQ(run->out, std::string("\x1B\x40\x1D\x4C\x00\x00\x1D\x57\x40\x02"
                                  "Hello\r\n"
                                  "\r\n\r\n\r\n\x1D\x56\x42\x00",
                                  27));
}

// A reply that cannot be written is a failed run, never a silent success: standard output closed
// (a file lvctl opens must not take its place) or on a full device.
TEST(LvctlBinary, OutputThatCannotBeWrittenFailsTheRun) {
  // With standard output closed, the next file opened gets the lowest free descriptor, which is 1,
  // so output could land in that file. Writes to /dev/full fail as on a device with no space left.
  for (const std::string redirect : {">&-", ">/dev/full"}) {
    for (const std::string verb : {"invoke lv_app_info", "--version", "--help", "encode-receipt </dev/null"}) {
      SCOPED_TRACE(verb + " " + redirect);
      // The verb and the redirect are constants joined into the script on purpose: the shell has
      // to split the words and carry out the redirect.
      auto run = platform::system_platform().run_process({.program = "sh",
                                                          .args = {"-c", "\"$0\" " + verb + " " + redirect, LVCTL_PATH},
                                                          .capture_output = true});
      ASSERT_TRUE(run);
      // A status of its own lets a script tell lost output from a failed command (1) or bad usage
      // (2). Standard error is still open, so the reason can be read there.
      EXPECT_EQ(run->exit_code, 3U);
      EXPECT_NE(run->err.find("the output could not be written"), std::string::npos) << run->err;
    }
  }
}
#endif

}  // namespace
}  // namespace lv::cli
