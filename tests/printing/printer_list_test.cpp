#include "printing/printer_list.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_platform.hpp"

namespace lv::printing {
namespace {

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

TEST(Listing, EveryInstalledEntryRepeatsTheNameOnlineAt80mm) {
  const auto printers = parse_printer_listing("EPSON TM-T20\n");
  ASSERT_EQ(printers.size(), 1U);
  EXPECT_EQ(printers[0].display_name, "EPSON TM-T20");
  EXPECT_EQ(printers[0].native_id, "EPSON TM-T20");
  EXPECT_TRUE(printers[0].online);
  EXPECT_EQ(printers[0].width_mm, 80);
}

TEST(ListPrinters, AppendsThePreviewPrinterAfterTheInstalledOnes) {
  testing::FakePlatform platform;
  platform.on_process = [](const platform::ProcessRequest&) { return testing::exited(0, "Kitchen\r\nOffice\r\n"); };
  const auto printers = list_printers(platform);
  EXPECT_EQ(ids(printers), (V{"Kitchen", "Office", "preview-pdf"}));
  EXPECT_EQ(printers.back().display_name, "Preview PDF");
  EXPECT_EQ(printers.back().native_id, "preview-pdf");
  EXPECT_EQ(printers.back().width_mm, 80);
}

TEST(ListPrinters, AFailedListingLeavesOnlyThePreviewPrinter) {
  testing::FakePlatform platform;
  platform.on_process = [](const platform::ProcessRequest&) { return testing::exited(1, "Kitchen\n", "boom"); };
  EXPECT_EQ(ids(list_printers(platform)), (V{"preview-pdf"}));
  platform.on_process = [](const platform::ProcessRequest&) -> Result<platform::ProcessOutcome> {
    return fail("program not found");
  };
  EXPECT_EQ(ids(list_printers(platform)), (V{"preview-pdf"}));
}

TEST(ListPrinters, RunsThePlatformsListingProgramCapturingItsOutput) {
  testing::FakePlatform platform;
  platform.os_kind = platform::Os::windows;
  list_printers(platform);
  ASSERT_EQ(platform.processes.size(), 1U);
  EXPECT_EQ(platform.processes[0].program, "powershell");
  EXPECT_THAT(platform.processes[0].args,
              ::testing::ElementsAre("-NoProfile", "-WindowStyle", "Hidden", "-Command",
                                     "Get-Printer | Select-Object -ExpandProperty Name"));
  EXPECT_TRUE(platform.processes[0].capture_output);

  platform.os_kind = platform::Os::linux;
  list_printers(platform);
  EXPECT_EQ(platform.processes[1].program, "lpstat");
  EXPECT_THAT(platform.processes[1].args, ::testing::ElementsAre("-e"));
}

}  // namespace
}  // namespace lv::printing
