// Receipts through a real CUPS scheduler: each test starts a private cupsd on 127.0.0.1 with its
// own configuration and folders, adds a raw queue whose device is a socket to a listener of the
// test (playing a network receipt printer), and prints with the real lvctl executable.
#include <cups/cups.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "printing/escpos.hpp"
#include "support/param_label.hpp"
#include "printing/cups_printing_fixture.hpp"
#include "support/scoped_env.hpp"

namespace lv::printing {
namespace {

using namespace std::chrono_literals;
using testing::bound_socket;
using testing::CupsPrinting;
using testing::print;
using testing::reply_failed;
using testing::reply_ok;
using testing::tool;

std::string as_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST_F(CupsPrinting, ReceiptReachesThePrinterByteForByteAsOneJobNamedAfterTheJob) {
  const std::string text =
      "  LUMENVALE CAF\u00C9\r\n"
      "[[LV_ESC_POS_BYTES_HEX:1b6101]]\n"
      "Total      4.50 \u20AC\n"
      "\t[[LV_ESC_POS_QR:https://shop.example/r/12]]  \n"
      "[[LV_ESC_POS_CODE128:ORDER-12]]\n"
      "\n"
      "Thank you\n";
  const std::string job = "Order #12/A \u00E9";
  const auto run = print(queue, text, job);
  EXPECT_EQ(run.exit_code, 0U) << run.err;
  // A fresh scheduler numbers its first job 1.
  EXPECT_EQ(run.out, reply_ok(queue, 1));

  const auto received = printer.wait_for_job(30s);
  ASSERT_TRUE(received) << cups->error_log();
  EXPECT_EQ(*received, as_text(encode_receipt(text)));

  const auto seen = wait_for_completed_job();
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].id, 1);
  EXPECT_EQ(seen[0].title, job);
  EXPECT_EQ(seen[0].state, IPP_JSTATE_COMPLETED);
  EXPECT_EQ(printer.jobs_received(), 1U);
}

class CupsJobName : public CupsPrinting, public ::testing::WithParamInterface<testing::TextCase> {};

// Whatever the job is called, the receipt prints and the name is only the job's title: nothing
// in it runs.
TEST_P(CupsJobName, IsOnlyTheJobsTitle) {
  const std::string job = under_root(GetParam().value);
  const auto run = print(queue, "Hello", job);
  EXPECT_EQ(run.out, reply_ok(queue, 1));
  const auto received = printer.wait_for_job(30s);
  ASSERT_TRUE(received) << cups->error_log();
  EXPECT_EQ(*received, as_text(encode_receipt("Hello")));
  const auto seen = wait_for_completed_job();
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].title, job);
  EXPECT_FALSE(std::filesystem::exists(root.path() / "pwned"));
}

INSTANTIATE_TEST_SUITE_P(Names, CupsJobName,
                         ::testing::ValuesIn(std::vector<testing::TextCase>{
                             {"'; $(touch ROOT/pwned) `id` \u2018x\u2019 \"y\" & | ;"}, {""}}));

class CupsUnknownQueue : public CupsPrinting, public ::testing::WithParamInterface<testing::TextCase> {};

// A name that is not a queue, however it is written, fails with the scheduler's own message and
// never reaches the receipt printer, nor runs anything.
TEST_P(CupsUnknownQueue, FailsWithTheSchedulersMessage) {
  const auto run = print(under_root(GetParam().value), "Hello", "Order 7");
  EXPECT_EQ(run.exit_code, 1U) << run.err;  // a reply that reports a failure
  EXPECT_EQ(run.out, reply_failed("Print handoff failed: The printer or class does not exist."));
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(printer.jobs_received(), 0U);
  EXPECT_FALSE(std::filesystem::exists(root.path() / "pwned"));
}

INSTANTIATE_TEST_SUITE_P(Names, CupsUnknownQueue,
                         ::testing::ValuesIn(std::vector<testing::TextCase>{
                             {"Bar_Receipt"}, {"Kitchen_Receipt?x"}, {"Kitchen_Receipt#x"}, {"x/../Kitchen_Receipt"},
                             {"Kitchen_Receipt/"}, {"Kitchen%5FReceipt"}, {"Receipt $(touch ROOT/pwned)"},
                             {"Receipt `touch ROOT/pwned`"}, {"Receipt'; touch ROOT/pwned; '"},
                             {"Receipt \u2018Kitchen\u2019"}, {std::string(2000, 'R') + "eceipt"}}));

// Cut at its NUL, the name would be the real queue: the job must be refused, not sent there.
TEST_F(CupsPrinting, NulInPrinterOrJobNameIsRefusedBeforeAnyJob) {
  using namespace std::string_literals;
  for (const auto& [printer_id, job] : {std::pair{"Kitchen_Receipt\0Office"s, "Order 7"s},
                                        std::pair{"Kitchen_Receipt"s, "Order\0 7"s}}) {
    const auto run = print(printer_id, "Hello", job);
    EXPECT_EQ(run.out, reply_failed("Print handoff failed: nul byte found in provided data"));
  }
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(printer.jobs_received(), 0U);
}

TEST_F(CupsPrinting, QueueThatRefusesJobsFailsWithTheSchedulersMessage) {
  const auto rejected = tool({"cupsreject", "-h", cups->server(), queue});
  ASSERT_EQ(rejected.exit_code, 0U) << rejected.err;
  const auto run = print(queue, "Hello", "Order 7");
  EXPECT_EQ(run.out, reply_failed("Print handoff failed: Destination \"Kitchen_Receipt\" is not accepting jobs."));
  EXPECT_EQ(printer.jobs_received(), 0U);
}

TEST_F(CupsPrinting, UnwritableTemporaryFolderSpoolsNothing) {
  std::ofstream(root.path() / "a-file") << "x";
  testing::ScopedEnv bad_tmp("TMPDIR", (root.path() / "a-file").string());
  const auto run = print(queue, "Hello", "Order 7");
  EXPECT_EQ(run.out, reply_failed("Could not create print preview: Not a directory (os error 20)"));
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(printer.jobs_received(), 0U);
}

TEST(CupsUnreachable, ServerThatRefusesTheConnectionIsAHandoffFailureNamingIt) {
  std::uint16_t port = 0;
  ::close(bound_socket(port));  // a port that nobody listens on any more
  const std::string server = "127.0.0.1:" + std::to_string(port);
  testing::TempFolder tmp{"lv-tmp"};
  testing::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  testing::ScopedEnv cups_server("CUPS_SERVER", server);
  const auto run = print("Kitchen_Receipt", "Hello", "Order 7");
  EXPECT_EQ(run.exit_code, 1U) << run.err;  // a reply that reports a failure
  EXPECT_EQ(run.out, reply_failed("Print handoff failed: Cannot reach the print service at " + server +
                                  ": Connection refused (os error 111)"));
}

// The archive for support, made by the real lvctl against the private scheduler: the printers with
// their state and settings, and the log's newest lines; the pages' stores stay out of it.
TEST_F(CupsPrinting, DiagnosticsArchiveHoldsPrintersStateAndLogButNoStores) {
  const std::filesystem::path data = root.path() / "data";
  std::filesystem::create_directories(data / "com.lumenvale.pos" / "logs");
  std::filesystem::create_directories(data / "com.lumenvale.pos" / "stores");
  std::ofstream(data / "com.lumenvale.pos" / "logs" / "lumenvale.log.1") << "2025-01-01T00:00:00.000Z older line\n";
  std::ofstream(data / "com.lumenvale.pos" / "logs" / "lumenvale.log") << "2025-01-02T00:00:00.000Z newest line\n";
  std::ofstream(data / "com.lumenvale.pos" / "stores" / "console.json") << R"({"secret":"STORE-SECRET"})";
  testing::ScopedEnv data_home("XDG_DATA_HOME", data.string());
  testing::ScopedEnv machine_settings("LUMENVALE_MACHINE_SETTINGS_DIR", (root.path() / "machine").string());
  // A printer the technician set up, and one that is gone but keeps its settings.
  for (const std::string id : {"Kitchen_Receipt", "Bar_Receipt"}) {
    const auto set = tool({LVCTL_PATH, "printer-settings", "set", id, "--route", "receipt", "--charset", "cp858"});
    ASSERT_EQ(set.exit_code, 0U) << set.out << set.err;
  }
  const std::string archive = (root.path() / "support.tar").string();

  const auto made = tool({LVCTL_PATH, "diagnose", archive});
  ASSERT_EQ(made.exit_code, 0U) << made.err;
  EXPECT_EQ(made.out, archive + "\n");
  const auto member = [&](const std::string& name) {
    return tool({"tar", "-xOf", archive, "lumenvale-diagnostics/" + name}).out;
  };
  const auto listing = tool({"tar", "-tf", archive});
  ASSERT_EQ(listing.exit_code, 0U) << listing.err;
  EXPECT_EQ(listing.out, "lumenvale-diagnostics/about.txt\nlumenvale-diagnostics/printers.json\n"
                         "lumenvale-diagnostics/printer-settings.json\nlumenvale-diagnostics/printer-state.txt\n"
                         "lumenvale-diagnostics/log.txt\n");
  const std::string about = member("about.txt");
  EXPECT_NE(about.find("lvctl: Lumenvale "), std::string::npos) << about;
  EXPECT_NE(about.find(R"("platform": "linux")"), std::string::npos) << about;
  EXPECT_NE(about.find("system: "), std::string::npos) << about;
  EXPECT_NE(member("printers.json").find(R"("id": "Kitchen_Receipt")"), std::string::npos);
  const std::string state = member("printer-state.txt");
  EXPECT_NE(state.find("printer Kitchen_Receipt is idle"), std::string::npos) << state;
  EXPECT_NE(state.find("device for Kitchen_Receipt: socket://127.0.0.1:"), std::string::npos) << state;
  // Every listed printer's settings (the preview printer's defaults too), and the settings of a
  // printer that is not installed now.
  const auto settings = nlohmann::json::parse(member("printer-settings.json"), nullptr, false);
  ASSERT_TRUE(settings.is_array()) << member("printer-settings.json");
  std::map<std::string, nlohmann::json> by_printer;
  for (const auto& record : settings) by_printer[record.value("printer_id", "")] = record;
  ASSERT_EQ(by_printer.size(), 3U) << settings.dump();
  EXPECT_EQ(by_printer["Kitchen_Receipt"]["charset"], "cp858");
  EXPECT_EQ(by_printer["Kitchen_Receipt"]["route"], "receipt");
  EXPECT_EQ(by_printer["Kitchen_Receipt"]["scope"], "machine");
  EXPECT_EQ(by_printer["Bar_Receipt"]["charset"], "cp858");
  EXPECT_EQ(by_printer["preview-pdf"]["scope"], "default");
  EXPECT_EQ(member("log.txt"), "2025-01-01T00:00:00.000Z older line\n2025-01-02T00:00:00.000Z newest line\n");
  EXPECT_EQ(tool({"grep", "-c", "STORE-SECRET", archive}).out, "0\n");

  // An archive is never written over.
  const auto again = tool({LVCTL_PATH, "diagnose", archive});
  EXPECT_EQ(again.exit_code, 1U);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace lv::printing
