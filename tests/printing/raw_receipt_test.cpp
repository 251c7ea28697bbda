/*
 * Checks the sequence of spooler calls that sends one encoded receipt as a raw job. A fake spooler
 * writes each call and each block of bytes to a log, and can be told to refuse one step by name.
 * The tests compare the whole log, so a missing, additional or misplaced call fails them. They
 * cover a full run, a refusal at different steps, and names that must be refused or passed on
 * unchanged.
 */
#include "printing/raw_receipt.hpp"

#include <gtest/gtest.h>

#include "printing/escpos.hpp"
#include "support/fake_spooler.hpp"

namespace lv::printing {
namespace {

using Calls = std::vector<std::string>;

TEST(RawReceipt, OneJobOnePageOneWriteOfTheWholeEncodedReceipt) {
  testing::SpoolerLog log;
  testing::FakeSpooler spooler(log);
  ASSERT_TRUE(submit_raw_receipt(spooler, "Kitchen Receipt", "Order 7", "Hello"));
  EXPECT_EQ(log.calls, (Calls{"open_printer(Kitchen Receipt)", "start_document(Order 7)", "start_page", "write",
                              "end_page", "end_document", "close_printer"}));
  ASSERT_EQ(log.writes.size(), 1U);
  // 10 bytes of preamble, 5 for "Hello", 2 for the line end and 10 of trailer make 27.
  EXPECT_EQ(log.writes[0].size(), 27U);
  EXPECT_EQ(log.writes[0], encode_receipt("Hello"));
}

// The outer spaces, the blank line and the marker line must all reach the encoder. An empty
// document name is accepted and passed on as it is.
TEST(RawReceipt, TextIsEncodedAsReceivedNotTrimmed) {
  testing::SpoolerLog log;
  testing::FakeSpooler spooler(log);
  const std::string text = "  Total 4.50  \r\n\n[[LV_ESC_POS_QR:ABC]]\n";
  ASSERT_TRUE(submit_raw_receipt(spooler, "P", "", text));
  EXPECT_EQ(log.calls[1], "start_document()");
  ASSERT_EQ(log.writes.size(), 1U);
  EXPECT_EQ(log.writes[0], encode_receipt(text));
}

struct FailureCase {
  std::string failing_step;
  Calls calls;  // every call made, the failing one included
  // GoogleTest finds this by argument-dependent lookup and shows the step's name for a failing
  // case instead of a dump of the object.
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.failing_step; }
};

class RawReceiptFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RawReceiptFailure, UnwindsExactlyWhatWasStartedAndReturnsTheStepsError) {
  testing::SpoolerLog log{.fail_at = GetParam().failing_step};
  testing::FakeSpooler spooler(log);
  const auto result = submit_raw_receipt(spooler, "P", "J", "Hello");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, GetParam().failing_step + " refused");
  EXPECT_EQ(log.calls, GetParam().calls);
}

// After the refused call come only the closing calls for steps that had succeeded, innermost
// first. A refused start_page gets no end_page, but the open document and printer are still
// closed. For end_document the log equals that of a full run, so only the returned error tells the
// difference.
INSTANTIATE_TEST_SUITE_P(
    EachStep, RawReceiptFailure,
    ::testing::Values(FailureCase{"open_printer", {"open_printer(P)"}},
                      FailureCase{"start_document", {"open_printer(P)", "start_document(J)", "close_printer"}},
                      FailureCase{"start_page",
                                  {"open_printer(P)", "start_document(J)", "start_page", "end_document", "close_printer"}},
                      FailureCase{"write",
                                  {"open_printer(P)", "start_document(J)", "start_page", "write", "end_page",
                                   "end_document", "close_printer"}},
                      // Every byte written, and still the job was not taken.
                      FailureCase{"end_document",
                                  {"open_printer(P)", "start_document(J)", "start_page", "write", "end_page",
                                   "end_document", "close_printer"}}));

TEST(RawReceipt, NulInAnyNameIsRefusedBeforeTheSpoolerIsTouched) {
  using namespace std::string_literals;
  // The s suffix keeps the whole literal. Without it each string would end at its first NUL and
  // the test would pass plain names. An interface that takes C strings would cut the names in the
  // same way, which could select a different printer.
  for (const auto& [printer, document] : {std::pair{"Kitchen\0Office"s, "J"s}, std::pair{"Kitchen"s, "Order\0 7"s},
                                          std::pair{"\0"s, ""s}}) {
    testing::SpoolerLog log;
    testing::FakeSpooler spooler(log);
    const auto result = submit_raw_receipt(spooler, printer, document, "Hello");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "nul byte found in provided data");
    EXPECT_TRUE(log.calls.empty());
  }
}

TEST(RawReceipt, HostileNamesReachTheSpoolerUnchanged) {
  const std::string long_name(4096, 'R');
  // The list holds C strings, so the long name goes in through c_str() and each element becomes a
  // std::string again. Quotes, shell characters, curly quotes and 4096 letters must come out byte
  // for byte.
  for (const std::string name : {"O'Neil \"Receipt\"", "$(touch /tmp/x); `id` & | > <", "\xE2\x80\x98Kitchen\xE2\x80\x99",
                                 long_name.c_str()}) {
    testing::SpoolerLog log;
    testing::FakeSpooler spooler(log);
    ASSERT_TRUE(submit_raw_receipt(spooler, name, name, "x"));
    EXPECT_EQ(log.calls[0], "open_printer(" + name + ")");
    EXPECT_EQ(log.calls[1], "start_document(" + name + ")");
  }
}

}  // namespace
}  // namespace lv::printing
