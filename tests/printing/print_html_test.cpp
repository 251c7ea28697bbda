/*
 * Drives one print request at a time through print_html against a fake platform and a fake
 * spooler, which record files, processes and spooler calls for the tests to inspect. The HTML is
 * first written to a preview file, whose name comes from the job name and width. The printer name
 * then picks the route: a viewer, a print command, or a raw job built from the plain text.
 * Parameterised tables cover the two text helpers and the failure replies, while the other tests
 * share one fixture whose defaults let a job succeed.
 */
#include "printing/print_html.hpp"

#include <gtest/gtest.h>

#include "printing/escpos.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_spooler.hpp"
#include "support/param_label.hpp"

namespace lv::printing {
namespace {

using Args = std::vector<std::string>;

// An absent width and a width of zero are different inputs: nullopt gives 80mm in the name, while
// 0 is kept and gives 0mm.
struct FileNameCase {
  std::string job_name;
  std::optional<std::uint16_t> width_mm;
  std::string file_name;
  friend void PrintTo(const FileNameCase& c, std::ostream* os) { *os << testing::param_label(c.file_name); }
};

class PrintPreviewFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(PrintPreviewFileName, ReplacesEachCharacterThatIsNotAsciiAlphanumericByOneHyphen) {
  EXPECT_EQ(print_preview_file_name(GetParam().job_name, GetParam().width_mm), GetParam().file_name);
}

// Hyphens are counted per character, and one more always stands before the width. In
// "../..\\x\t:*?" the six characters before x give six hyphens, seven with the one after "print",
// and the four after x give four, five with the one before "7mm". The last input is split into two
// literals because a b straight after \xFF would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintPreviewFileName,
    ::testing::Values(FileNameCase{"Order #12/A", std::nullopt, "lumenvale-print-Order--12-A-80mm.html"},
                      FileNameCase{"Order #12/A", 58, "lumenvale-print-Order--12-A-58mm.html"},
                      FileNameCase{"Order #12/A", 0, "lumenvale-print-Order--12-A-0mm.html"},
                      FileNameCase{"z", 65535, "lumenvale-print-z-65535mm.html"},
                      FileNameCase{"", std::nullopt, "lumenvale-print--80mm.html"},
                      // Two, three and four UTF-8 bytes: one hyphen each.
                      FileNameCase{"Caf\u00E9 \u20AC5 \U0001F600!", std::nullopt, "lumenvale-print-Caf---5----80mm.html"},
                      FileNameCase{"../..\\x\t:*?", 7, "lumenvale-print-------x-----7mm.html"},
                      // A broken byte counts as one character.
                      FileNameCase{"a\xFF" "b", std::nullopt, "lumenvale-print-a-b-80mm.html"}));

// The code is unsigned and 32 bits wide, so values with the top bit set stay positive and can be
// told apart from small exit codes.
struct StatusCase {
  std::uint32_t code;
  std::string text;
  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.code; }
};

class ExitStatusText : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatusText, IsDecimalUnlessBit31IsSet) { EXPECT_EQ(exit_status_text(GetParam().code), GetParam().text); }

// The two middle values sit on either side of the switch: 0x7FFFFFFF is the largest code written
// in decimal, and 0x80000000 is the first written as eight lower-case hex digits.
INSTANTIATE_TEST_SUITE_P(Cases, ExitStatusText,
                         ::testing::Values(StatusCase{1, "exit code: 1"}, StatusCase{0x7FFFFFFF, "exit code: 2147483647"},
                                           StatusCase{0x80000000, "exit code: 0x80000000"},
                                           StatusCase{0xC0000005, "exit code: 0xc0000005"},
                                           StatusCase{0xFFFFFFFF, "exit code: 0xffffffff"}));

// Holds the fakes for one test. GoogleTest builds a new fixture for each test, so recorded files,
// processes and job numbers start afresh every time.
class PrintHtml : public ::testing::Test {
 protected:
  testing::FakePlatform platform;
  testing::SpoolerLog spooled;

  void SetUp() override {
    // preview_path below is built from this same folder, so the two must change together.
    platform.temp = std::filesystem::path("/home/ana/tmp");
    platform.make_spooler = testing::fake_spoolers(spooled);
    // Launched processes report exit code 0 unless a test replaces this handler, so a test about
    // success needs no setup of its own.
    platform.on_process = [](const platform::ProcessRequest&) { return testing::exited(0); };
  }

  // With the default job and no width, the file name is lumenvale-print-Order-7-80mm.html, which
  // preview_path spells out. A test that passes another job name can't compare against that
  // constant.
  PrintHtmlResponse print(std::string printer, std::optional<std::string> text = std::nullopt, std::string html = "<p>Hi</p>",
                          std::string job = "Order 7") {
    return print_html({.printer_id = std::move(printer), .html = std::move(html), .text = std::move(text),
                       .width_mm = std::nullopt, .job_name = std::move(job)},
                      platform);
  }

  // Joined by the system's own separator, as the preview file's path is.
  inline static const std::string preview_path =
      (std::filesystem::path("/home/ana/tmp") / "lumenvale-print-Order-7-80mm.html").string();
};

// Only a raw receipt has the spooler's own job number; the fake spooler numbers from 42.
void expect_success(const PrintHtmlResponse& r, const std::string& native_job_id,
                    std::optional<std::int64_t> job_id = std::nullopt) {
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.error_message, std::nullopt);
  // The native id is the route's text prefix followed by the printer name, and it is expected on
  // every success. The numeric job_id must be absent unless the caller passes one.
  EXPECT_EQ(r.native_job_id, native_job_id);
  EXPECT_EQ(r.job_id, job_id);
}

void expect_failure(const PrintHtmlResponse& r, const std::string& message) {
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error_message, message);
  // A failed reply must carry neither id, so a caller can't mistake it for a job that was queued.
  EXPECT_EQ(r.native_job_id, std::nullopt);
  EXPECT_EQ(r.job_id, std::nullopt);
}

// The byte order mark, the CRLF and the final newline are there to catch a writer that strips or
// translates them. The second print reuses the same path, so its content has to replace the first.
TEST_F(PrintHtml, WritesTheHtmlUnchangedToThePreviewFileBeforeAnyRoute) {
  const std::string html = "\xEF\xBB\xBF<p>Caf\u00E9</p>\r\n<p>x</p>\n";
  print("Office", std::nullopt, html);
  ASSERT_EQ(platform.files.size(), 1U);
  EXPECT_EQ(platform.files.begin()->first, preview_path);
  EXPECT_EQ(platform.files.begin()->second, html);

  print("Office", std::nullopt, "");
  EXPECT_EQ(platform.files.at(preview_path), "");
}

// The name also contains "pdf", yet it goes to the viewer, so the exact match has to win over the
// document printer rule.
TEST_F(PrintHtml, PreviewPrinterOpensTheFile) {
  expect_success(print("preview-pdf"), "preview:preview-pdf");
  ASSERT_EQ(platform.processes.size(), 1U);
  EXPECT_EQ(platform.processes[0].program, "xdg-open");
  EXPECT_EQ(platform.processes[0].args, (Args{preview_path}));
  EXPECT_FALSE(platform.processes[0].capture_output);
}

// Text is passed along on purpose: these printers get the HTML file, and the text must not send
// them to the spooler.
TEST_F(PrintHtml, OrdinaryAndDocumentPrintersGetTheFileThroughLp) {
  // Other letter case is not the preview printer; "pdf" makes it a document printer.
  for (const std::string printer : {"Office Laser", "PREVIEW-PDF", "Microsoft Print to PDF", ""}) {
    // The fake appends to this list, so it is emptied to let each pass expect exactly one process.
    platform.processes.clear();
    expect_success(print(printer, "ignored text"), "lp:" + printer);
    ASSERT_EQ(platform.processes.size(), 1U);
    EXPECT_EQ(platform.processes[0].program, "lp");
    // The "--" ends the options of lp, so what follows is taken as a file name whatever it starts
    // with.
    EXPECT_EQ(platform.processes[0].args, (Args{"-d", printer, "--", preview_path}));
  }
  EXPECT_EQ(spooled.spoolers_made, 0);
}

// The whole call sequence is compared, so a missing end_page or close_printer, a second write or a
// changed order fails the test.
TEST_F(PrintHtml, ReceiptPrinterGetsTheEncodedTextAsOneRawJob) {
  const std::string text = "  Total 4.50\n[[LV_ESC_POS_QR:ABC]]\n";
  expect_success(print("Kitchen Receipt", text), "lp:Kitchen Receipt", 42);
  EXPECT_TRUE(platform.processes.empty());
  EXPECT_EQ(spooled.calls, (std::vector<std::string>{"open_printer(Kitchen Receipt)", "start_document(Order 7)",
                                                      "start_page", "write", "end_page", "end_document",
                                                      "close_printer"}));
  ASSERT_EQ(spooled.writes.size(), 1U);
  // The expected bytes come from encode_receipt itself, so this proves that its output is passed
  // on whole and leaves the encoding itself unchecked.
  EXPECT_EQ(spooled.writes[0], encode_receipt(text));
  EXPECT_EQ(platform.files.count(preview_path), 1U);
}

TEST_F(PrintHtml, WindowsLaunchesTheShellCommandsAsWritten) {
  platform.os_kind = platform::Os::windows;
  platform.temp = std::filesystem::path("C:/Temp");
  // Built with the path type, as the code under test joins it, because the separator depends on
  // the system that runs the test.
  const std::string file = (std::filesystem::path("C:/Temp") / "lumenvale-print-Order-7-80mm.html").string();
  const Args powershell{"-NoProfile", "-WindowStyle", "Hidden", "-ExecutionPolicy", "Bypass", "-Command"};

  expect_success(print("preview-pdf"), "preview:preview-pdf");
  // The reply keeps the name as given, with one apostrophe, while the script checked below holds
  // it doubled as 'O''Neil Laser'.
  expect_success(print("O'Neil Laser"), "lp:O'Neil Laser");
  expect_success(print("Microsoft Print to PDF"), "lp:Microsoft Print to PDF");
  ASSERT_EQ(platform.processes.size(), 3U);

  EXPECT_EQ(platform.processes[0].program, "cmd");
  EXPECT_EQ(platform.processes[0].args, (Args{"/C", "start", "", file}));

  EXPECT_EQ(platform.processes[1].program, "powershell");
  Args printto = powershell;
  printto.push_back("$p = New-Object System.Diagnostics.ProcessStartInfo; $p.FileName = '" + file +
                    "'; $p.Verb = 'printto'; $p.Arguments = '\"' + 'O''Neil Laser' + '\"'; $p.UseShellExecute = "
                    "$true; [System.Diagnostics.Process]::Start($p) | Out-Null");
  EXPECT_EQ(platform.processes[1].args, printto);

  EXPECT_EQ(platform.processes[2].program, "powershell");
  // Six fixed arguments plus the script make seven. This must stop the test on a mismatch, since
  // the checks below read index 6 and compare six elements without a bounds check.
  ASSERT_EQ(platform.processes[2].args.size(), 7U);
  EXPECT_TRUE(std::equal(powershell.begin(), powershell.end(), platform.processes[2].args.begin()));
  EXPECT_TRUE(platform.processes[2].args[6].starts_with(
      "$ErrorActionPreference = 'Stop'; $target = 'Microsoft Print to PDF'; $previous ="));
  EXPECT_NE(platform.processes[2].args[6].find("Start-Process -FilePath '" + file + "' -Verb print"), std::string::npos);
}

// Every failure reply, one row each.
struct FailureRow {
  std::string name;
  std::string printer;
  std::optional<std::string> text;
  std::function<void(testing::FakePlatform&, testing::SpoolerLog&)> arrange;
  std::string message;
  friend void PrintTo(const FailureRow& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds GetParam without a second Test base, so the rows can reuse the fixture's
// fakes and its print helper.
class PrintHtmlFailure : public PrintHtml, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(PrintHtmlFailure, RepliesOkFalseWithItsMessage) {
  // Runs after SetUp, so what a row arranges replaces the defaults that would make the job
  // succeed.
  GetParam().arrange(platform, spooled);
  expect_failure(print(GetParam().printer, GetParam().text), GetParam().message);
}

const auto no_change = [](testing::FakePlatform&, testing::SpoolerLog&) {};
// Returns a function that fits the arrange field. The code is captured by value at both levels
// because the handler runs long after this call has returned.
const auto exits_with = [](std::uint32_t code) {
  return [code](testing::FakePlatform& p, testing::SpoolerLog&) {
    p.on_process = [code](const platform::ProcessRequest&) { return testing::exited(code); };
  };
};
// Here the process does not start at all, so the reply carries the launch error after "Print
// handoff failed:". A process that starts and exits with a nonzero code gets the "Print command
// exited" text instead.
const auto launch_fails = [](testing::FakePlatform& p, testing::SpoolerLog&) {
  p.on_process = [](const platform::ProcessRequest&) -> Result<platform::ProcessOutcome> { return fail("program not found"); };
};
// The step must match the name the fake spooler uses for its call, as it appears in the expected
// "refused" messages.
const auto spooler_fails_at = [](std::string step) {
  return [step](testing::FakePlatform&, testing::SpoolerLog& s) { s.fail_at = step; };
};

// The spooler rows pass "Hello" because blank text would be refused before the spooler is reached.
// The white space row mixes ASCII blanks with U+00A0, U+3000 and U+2028, so a check for ASCII
// blanks alone would let it through. No row changes os_kind, so all of them run on the fake's
// default system.
INSTANTIATE_TEST_SUITE_P(
    Rows, PrintHtmlFailure,
    ::testing::Values(
        FailureRow{"ReceiptTextAbsent", "Kitchen Receipt", std::nullopt, no_change,
                   "Print handoff failed: Receipt printer requires a plain-text print payload."},
        FailureRow{"ReceiptTextEmpty", "Kitchen Receipt", "", no_change,
                   "Print handoff failed: Receipt printer requires a plain-text print payload."},
        FailureRow{"ReceiptTextOnlyWhiteSpace", "Kitchen Receipt", " \t\r\n\u00A0\u3000\u2028\v\f", no_change,
                   "Print handoff failed: Receipt printer requires a plain-text print payload."},
        FailureRow{"PreviewLaunchFails", "preview-pdf", std::nullopt, launch_fails, "Print handoff failed: program not found"},
        FailureRow{"PrinttoLaunchFails", "Office", std::nullopt, launch_fails, "Print handoff failed: program not found"},
        FailureRow{"DefaultSwapLaunchFails", "PDF Writer", std::nullopt, launch_fails,
                   "Print handoff failed: program not found"},
        FailureRow{"SpoolerOpenFails", "Kitchen Receipt", "Hello", spooler_fails_at("open_printer"),
                   "Print handoff failed: open_printer refused"},
        FailureRow{"SpoolerStartDocumentFails", "Kitchen Receipt", "Hello", spooler_fails_at("start_document"),
                   "Print handoff failed: start_document refused"},
        FailureRow{"SpoolerStartPageFails", "Kitchen Receipt", "Hello", spooler_fails_at("start_page"),
                   "Print handoff failed: start_page refused"},
        FailureRow{"SpoolerWriteFails", "Kitchen Receipt", "Hello", spooler_fails_at("write"),
                   "Print handoff failed: write refused"},
        FailureRow{"PreviewExitsOne", "preview-pdf", std::nullopt, exits_with(1),
                   "Print command exited with status exit code: 1"},
        FailureRow{"PrinttoExitsOne", "Office", std::nullopt, exits_with(1), "Print command exited with status exit code: 1"},
        FailureRow{"DefaultSwapExitsWithBit31", "XPS Document Writer", std::nullopt, exits_with(0xC0000005),
                   "Print command exited with status exit code: 0xc0000005"},
        FailureRow{"PrinttoExitsLargestDecimal", "Office", std::nullopt, exits_with(0x7FFFFFFF),
                   "Print command exited with status exit code: 2147483647"}));

// Marks the other side of the blank check from the white space row above. The second job gets
// number 43, which shows that the id comes from the spooler and is not a constant.
TEST_F(PrintHtml, TextThatIsNotWhiteSpaceIsPrintedEvenIfInvisible) {
  // U+200B is a format character, not White_Space.
  expect_success(print("Kitchen Receipt", "\u200B"), "lp:Kitchen Receipt", 42);
  ASSERT_EQ(spooled.writes.size(), 1U);
  expect_success(print("Kitchen Receipt", "\u200B"), "lp:Kitchen Receipt", 43);
}

// The preview file is written before the text is checked, so it exists even though the job is
// refused.
TEST_F(PrintHtml, BlankReceiptTextTouchesNoSpoolerButTheFileIsWritten) {
  print("Kitchen Receipt", "  \n");
  EXPECT_EQ(spooled.spoolers_made, 0);
  EXPECT_EQ(platform.files.count(preview_path), 1U);
}

TEST_F(PrintHtml, UnwritablePreviewFileStopsEveryRouteBeforeItStarts) {
  for (const bool temp_dir_fails : {false, true}) {
    // The first pass lets the folder lookup succeed and fails the write, and the second fails the
    // lookup itself. Both must give the same reply for each of the four printers, with nothing
    // launched or spooled.
    if (temp_dir_fails)
      platform.temp = fail("No such file or directory (os error 2)");
    else
      platform.write_error = "No such file or directory (os error 2)";
    for (const std::string printer : {"preview-pdf", "Kitchen Receipt", "Microsoft Print to PDF", "Office"})
      expect_failure(print(printer, "Hello"), "Could not create print preview: No such file or directory (os error 2)");
  }
  EXPECT_TRUE(platform.processes.empty());
  EXPECT_EQ(spooled.spoolers_made, 0);
}

TEST_F(PrintHtml, NulInAReceiptPrinterNameIsRefusedBeforeTheSpooler) {
  using namespace std::string_literals;
  // The s suffix builds the string with its full length. A plain literal would end at the NUL, and
  // the name would arrive as an ordinary "Kitchen Receipt".
  expect_failure(print("Kitchen Receipt\0Office"s, "Hello"), "Print handoff failed: nul byte found in provided data");
  // The same rule holds for the job name. The request is built by hand here to put the NUL there
  // while the printer name stays valid.
  expect_failure(print_html({.printer_id = "Kitchen Receipt", .html = "", .text = "Hello", .width_mm = std::nullopt,
                             .job_name = "Order\0 7"s},
                            platform),
                 "Print handoff failed: nul byte found in provided data");
  EXPECT_TRUE(spooled.calls.empty());
}

}  // namespace
}  // namespace lv::printing
