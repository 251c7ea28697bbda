/*
 * Checks how the list of printers is built and what is reported when part of it fails. The parser
 * is tested first on raw listing text, then list_printers runs against a fake platform whose
 * spooler answer and process results each test sets. By default the spooler gives both names and
 * states; on Windows the names come from a Get-Printer process and the spooler only adds the
 * states. In each of these runs the preview printer comes last, even after a failure, and the
 * failure's text ends up in the listing's problem.
 */
#include "printing/printer_list.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_platform.hpp"

namespace lv::printing {
namespace {

// Keeps order and duplicates, so a comparison with the expected names checks both as well as the
// names.
std::vector<std::string> ids(const std::vector<PrinterInfo>& printers) {
  std::vector<std::string> out;
  for (const auto& p : printers) out.push_back(p.id);
  return out;
}

struct ListingCase {
  std::string output;
  std::vector<std::string> expected;
};

class Listing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(Listing, ParsesNamesAsTheListingPrintedThem) {
  EXPECT_EQ(ids(parse_printer_listing(GetParam().output)), GetParam().expected);
}

using V = std::vector<std::string>;
// Names are trimmed, wide and no-break spaces (U+3000, U+00A0) included, and blank lines are
// dropped. "Fax" goes in any case, but only as the whole name: "Fax - Office" stays. Two equal
// names are both kept, an invalid byte becomes U+FFFD, and a lone carriage return inside a line
// does not split it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Listing,
    ::testing::Values(ListingCase{"Kitchen\r\nOffice\r\n", V{"Kitchen", "Office"}},
                      ListingCase{"Kitchen\nOffice", V{"Kitchen", "Office"}},
                      ListingCase{"   \n\t\n  Bar Printer  \n", V{"Bar Printer"}},
                      ListingCase{"Fax\nFAX\n  fax  \nFax - Office\n", V{"Fax - Office"}},
                      ListingCase{"Same\nSame\n", V{"Same", "Same"}},
                      ListingCase{"\xE3\x80\x80Wide\xC2\xA0\n", V{"Wide"}},
                      ListingCase{"Bad\xFFName\n", V{"Bad\xEF\xBF\xBDName"}},
                      ListingCase{"A\rB\n", V{"A\rB"}}, ListingCase{"", V{}}));

// The listing text holds names alone, so the remaining fields are filled with fixed values.
TEST(Listing, EveryInstalledEntryRepeatsTheNameOnlineAt80mm) {
  const auto printers = parse_printer_listing("EPSON TM-T20\n");
  ASSERT_EQ(printers.size(), 1U);
  EXPECT_EQ(printers[0].display_name, "EPSON TM-T20");
  EXPECT_EQ(printers[0].native_id, "EPSON TM-T20");
  EXPECT_TRUE(printers[0].online);
  EXPECT_EQ(printers[0].width_mm, 80);
}

using platform::InstalledPrinter;
using platform::PrinterState;

// Four spooler entries give three printers plus the preview: " Kitchen " is trimmed and "fax"
// dropped, which is why index 1 below is "Bar" and index 2 "Office".
TEST(ListPrinters, OnLinuxTheSpoolerNamesThePrintersAndTellsTheirStateWithoutAProcess) {
  testing::FakePlatform platform;
  platform.installed = std::vector<InstalledPrinter>{
      {.name = " Kitchen ", .state = PrinterState::ready, .reasons = {}},
      {.name = "fax", .state = PrinterState::ready, .reasons = {}},
      {.name = "Bar", .state = PrinterState::rejecting, .reasons = {"cups-waiting-for-job-completed"}},
      {.name = "Office", .state = PrinterState::offline, .reasons = {"offline-report"}}};
  const PrinterListing listing = list_printers(platform);
  EXPECT_FALSE(listing.problem);
  EXPECT_TRUE(platform.processes.empty());
  const auto& printers = listing.printers;
  ASSERT_EQ(ids(printers), (V{"Kitchen", "Bar", "Office", "preview-pdf"}));
  EXPECT_TRUE(printers[0].online);
  EXPECT_EQ(printers[0].state, PrinterState::ready);
  // A printer that refuses jobs is not online either, and its state and reasons are kept to tell
  // why.
  EXPECT_FALSE(printers[1].online);
  EXPECT_EQ(printers[1].state, PrinterState::rejecting);
  EXPECT_EQ(printers[1].reasons, V{"cups-waiting-for-job-completed"});
  EXPECT_FALSE(printers[2].online);
  EXPECT_EQ(printers[2].reasons, V{"offline-report"});
  EXPECT_EQ(printers.back().display_name, "Preview PDF");
  EXPECT_EQ(printers.back().native_id, "preview-pdf");
  EXPECT_EQ(printers.back().width_mm, 80);
  EXPECT_TRUE(printers.back().online);
}

TEST(ListPrinters, ASpoolerThatCannotTellLeavesOnlyThePreviewPrinterAndSaysWhy) {
  testing::FakePlatform platform;
  platform.installed = fail("The print service at 127.0.0.1:631 did not answer within 10 s");
  const PrinterListing listing = list_printers(platform);
  EXPECT_EQ(ids(listing.printers), (V{"preview-pdf"}));
  EXPECT_EQ(listing.problem, "The print service at 127.0.0.1:631 did not answer within 10 s");
}

// The two sources are joined by name: "Office" is in both and takes the paused state, while
// "Kitchen" is known only from the process output.
TEST(ListPrinters, OnWindowsGetPrinterNamesThemAndTheSpoolerTellsTheirState) {
  testing::FakePlatform platform;
  platform.os_kind = platform::Os::windows;
  platform.on_process = [](const platform::ProcessRequest&) { return testing::exited(0, "Kitchen\r\nOffice\r\n"); };
  platform.installed = std::vector<InstalledPrinter>{
      {.name = "Office", .state = PrinterState::paused, .reasons = {"PRINTER_STATUS_PAUSED"}}};
  const PrinterListing listing = list_printers(platform);
  ASSERT_EQ(platform.processes.size(), 1U);
  EXPECT_EQ(platform.processes[0].program, "powershell");
  EXPECT_THAT(platform.processes[0].args,
              ::testing::ElementsAre("-NoProfile", "-WindowStyle", "Hidden", "-Command",
                                     "Get-Printer | Select-Object -ExpandProperty Name"));
  // The names are read from the process's output, so without capturing it the list would have
  // none.
  EXPECT_TRUE(platform.processes[0].capture_output);
  ASSERT_EQ(ids(listing.printers), (V{"Kitchen", "Office", "preview-pdf"}));
  EXPECT_TRUE(listing.printers[0].online);  // not among the spooler's: nothing known against it
  EXPECT_FALSE(listing.printers[1].online);
  EXPECT_EQ(listing.printers[1].state, PrinterState::paused);
  EXPECT_EQ(listing.printers[1].reasons, V{"PRINTER_STATUS_PAUSED"});
  EXPECT_FALSE(listing.problem);
}

// Three failures in turn. The first two lose the installed names, the third only their states.
TEST(ListPrinters, OnWindowsAFailedListingOrStateReadIsReported) {
  testing::FakePlatform platform;
  platform.os_kind = platform::Os::windows;
  // With a non-zero exit code the output is not used, so "Kitchen" does not appear although it was
  // printed.
  platform.on_process = [](const platform::ProcessRequest&) { return testing::exited(1, "Kitchen\n", "boom"); };
  PrinterListing listing = list_printers(platform);
  EXPECT_EQ(ids(listing.printers), (V{"preview-pdf"}));
  EXPECT_EQ(listing.problem, "Get-Printer failed with 1");
  platform.on_process = [](const platform::ProcessRequest&) -> Result<platform::ProcessOutcome> {
    return fail("program not found");
  };
  listing = list_printers(platform);
  EXPECT_EQ(ids(listing.printers), (V{"preview-pdf"}));
  EXPECT_EQ(listing.problem, "Get-Printer could not start: program not found");

  // The names were read here, so "Kitchen" stays in the list and the problem speaks only of the
  // state.
  platform.on_process = [](const platform::ProcessRequest&) { return testing::exited(0, "Kitchen\n"); };
  platform.installed = fail("The RPC server is unavailable. (os error 1722)");
  listing = list_printers(platform);
  EXPECT_EQ(ids(listing.printers), (V{"Kitchen", "preview-pdf"}));
  EXPECT_EQ(listing.problem, "The printers' state could not be read: The RPC server is unavailable. (os error 1722)");
}

}  // namespace
}  // namespace lv::printing
