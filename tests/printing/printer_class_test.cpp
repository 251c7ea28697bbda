/*
 * Checks how a printer id is sorted into the preview, receipt, virtual document or standard class.
 * A table of ids with their expected classes goes through classify_printer, one test for each row,
 * and the two word tests are then called directly. The rows fix which rule wins where several
 * could apply: the exact preview id over the "pdf" inside it, and a receipt word over a document
 * word.
 */
#include "printing/printer_class.hpp"

#include <gtest/gtest.h>

namespace lv::printing {
namespace {

struct ClassCase {
  std::string id;
  PrinterClass expected;
};

class Classification : public ::testing::TestWithParam<ClassCase> {};

TEST_P(Classification, FollowsTheFirstRuleThatHolds) { EXPECT_EQ(classify_printer(GetParam().id), GetParam().expected); }

// "POS-58" and "POS 80" count as receipt printers but "POS58" does not, so the separator after the
// letters matters. "Mustard Laser" is one because "star" sits inside "Mustard".
INSTANTIATE_TEST_SUITE_P(
    Cases, Classification,
    ::testing::Values(ClassCase{"preview-pdf", PrinterClass::preview},
                      // Only the exact id is the preview printer; other case contains "pdf".
                      ClassCase{"Preview-PDF", PrinterClass::virtual_document},
                      ClassCase{"EPSON TM-T20", PrinterClass::receipt}, ClassCase{"POS-58", PrinterClass::receipt},
                      ClassCase{"POS 80", PrinterClass::receipt}, ClassCase{"POS58", PrinterClass::standard},
                      ClassCase{"Microsoft Print to PDF", PrinterClass::virtual_document},
                      ClassCase{"Microsoft XPS Document Writer", PrinterClass::virtual_document},
                      ClassCase{"OneNote for Windows 10", PrinterClass::virtual_document},
                      ClassCase{"HP LaserJet 400", PrinterClass::standard},
                      // Substrings without word boundaries.
                      ClassCase{"Mustard Laser", PrinterClass::receipt},
                      // Both lists match: the receipt test comes first.
                      ClassCase{"Star PDF", PrinterClass::receipt}, ClassCase{"Kitchen Receipt", PrinterClass::receipt},
                      ClassCase{"", PrinterClass::standard},
                      // Non-ASCII capitals are not lowered.
                      ClassCase{"\xC3\x89PSON", PrinterClass::standard},
                      ClassCase{"ESC/POS Printer", PrinterClass::receipt}, ClassCase{"one note", PrinterClass::virtual_document}));

// Unlike classify_printer, these calls show one list's answer without the other's precedence.
TEST(PrinterWords, EachListIsTestedOnItsOwn) {
  EXPECT_TRUE(is_receipt_printer("SEWOO LK-T21"));
  EXPECT_FALSE(is_receipt_printer("Brother HL"));
  EXPECT_TRUE(is_virtual_document_printer("Adobe PDF"));
  EXPECT_FALSE(is_virtual_document_printer("Canon MF"));
}

}  // namespace
}  // namespace lv::printing
