// The Windows spooler as Wine gives it, with a printer it shows from a CUPS queue: the job number
// StartDocPrinterW gives, what GetJobW and GetPrinterW say of the job while it is written and
// after it was handed over, and the bound on each spooler call when CUPS stops answering. Run by
// winspool_cups_test.py, which starts the queue (named in LV_TEST_CUPS_QUEUE) and the socket
// printer behind it, freezes and thaws the scheduler when asked, and then checks the bytes that
// arrived.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.hpp"
#include "platform/win32/utf16.hpp"

namespace lv::platform {
namespace {

std::string queue() { return system_platform().environment_variable("LV_TEST_CUPS_QUEUE").value_or(""); }

// Every byte value once, upwards for the first job and downwards for the second: no byte may be
// translated on the way, and the order of the jobs shows at the printer.
std::vector<std::uint8_t> payload(bool upwards) {
  std::vector<std::uint8_t> bytes(256);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(upwards ? i : 255 - i);
  return bytes;
}

// Asks the script to do something to the scheduler ("freeze", "thaw") and waits until it has: the
// script answers with a file of that name in the folder LV_TEST_SIGNAL_DIR names.
::testing::AssertionResult ask_script(const std::string& what) {
  const std::string folder = system_platform().environment_variable("LV_TEST_SIGNAL_DIR").value_or("");
  std::printf("LV-ASK %s\n", what.c_str());
  std::fflush(stdout);
  const std::wstring done = win32::to_utf16(folder + "\\" + what);
  for (int i = 0; i < 600; ++i) {
    if (::GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES) return ::testing::AssertionSuccess();
    ::Sleep(50);
  }
  return ::testing::AssertionFailure() << "the script did not " << what << " the scheduler";
}

class WineCups : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(queue().empty()) << "run by winspool_cups_test.py, which names the queue"; }
};

// Wine shows the queue with no status bits whatever CUPS says of it: ready.
TEST_F(WineCups, QueueIsListedReady) {
  const auto printers = system_platform().installed_printers();
  ASSERT_TRUE(printers) << printers.error().text;
  ASSERT_EQ(printers->size(), 1U);
  EXPECT_EQ(printers->front().name, queue());
  EXPECT_EQ(printer_state_name(printers->front().state), "ready");
  EXPECT_EQ(printers->front().reasons, std::vector<std::string>{});
}

// Wine numbers a process's jobs from 1 on, holds a job while it is written and sends it to CUPS
// in EndDocPrinter, after which it no longer holds it.
TEST_F(WineCups, JobsAreNumberedAndFollowedUntilHandedOver) {
  std::optional<std::int64_t> previous;
  for (const bool upwards : {true, false}) {
    const auto spooler = system_platform().spooler();
    ASSERT_TRUE(spooler->open_printer(queue()));
    ASSERT_TRUE(spooler->start_document("Receipt"));
    const std::optional<std::int64_t> job = spooler->job_id();
    ASSERT_TRUE(job.has_value());
    EXPECT_GT(*job, 0);
    if (previous) {
      EXPECT_EQ(*job, *previous + 1);
    }
    previous = job;

    const auto written = system_platform().job_status(queue(), *job);
    ASSERT_TRUE(written) << written.error().text;
    ASSERT_TRUE(written->has_value());
    EXPECT_EQ(job_state_name((*written)->state), "queued");
    EXPECT_EQ((*written)->job_reasons, std::vector<std::string>{});
    EXPECT_EQ((*written)->printer.name, queue());
    EXPECT_EQ(printer_state_name((*written)->printer.state), "ready");

    ASSERT_TRUE(spooler->start_page());
    ASSERT_TRUE(spooler->write(payload(upwards)));
    spooler->end_page();
    spooler->end_document();
    const auto handed_over = system_platform().job_status(queue(), *job);
    ASSERT_TRUE(handed_over) << handed_over.error().text;
    EXPECT_FALSE(handed_over->has_value());
    spooler->close_printer();
  }
}

// Wine answers a number it never gave with a failure and no error code: a job it does not hold,
// never a failure read as "The operation completed successfully".
TEST_F(WineCups, JobNeverNumberedIsNotHeld) {
  for (const std::int64_t job : {std::int64_t{4711}, std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 40}) {
    const auto status = system_platform().job_status(queue(), job);
    ASSERT_TRUE(status) << job << ": " << status.error().text;
    EXPECT_FALSE(status->has_value()) << job;
  }
}

// Wine hands the job to CUPS in EndDocPrinter and waits for CUPS's answer there, holding the
// printer's lock, so GetJobW waits too. Neither holds the caller past the bound; once CUPS answers
// again, the job is handed over and printed.
TEST_F(WineCups, SilentPrintServiceHoldsNoCallPastTheBound) {
  using Clock = std::chrono::steady_clock;
  constexpr auto bound = std::chrono::seconds(print_service_timeout_s);
  constexpr auto slack = std::chrono::seconds(5);  // thread start and a busy machine
  const std::string text = "Receipt after a silent print service\r\n";
  const auto spooler = system_platform().spooler();
  ASSERT_TRUE(spooler->open_printer(queue()));
  ASSERT_TRUE(spooler->start_document("Receipt"));
  const std::optional<std::int64_t> job = spooler->job_id();
  ASSERT_TRUE(job.has_value());
  ASSERT_TRUE(spooler->start_page());
  ASSERT_TRUE(spooler->write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  spooler->end_page();
  ASSERT_TRUE(ask_script("freeze"));

  // The job is ended on a thread of the test's while its state is asked for here, until the
  // question is held up too: both wait for the same silent scheduler at once.
  Clock::duration ending_took{};
  std::thread ending([&] {
    const auto start = Clock::now();
    spooler->end_document();
    spooler->close_printer();
    ending_took = Clock::now() - start;
  });
  Result<std::optional<JobStatus>> status = std::nullopt;
  Clock::duration asking_took{};
  for (const auto until = Clock::now() + 3 * bound; Clock::now() < until;) {
    const auto start = Clock::now();
    status = system_platform().job_status(queue(), *job);
    asking_took = Clock::now() - start;
    if (!status || !status->has_value()) break;
  }
  ending.join();
  EXPECT_LT(ending_took, bound + slack);
  EXPECT_LT(asking_took, bound + slack);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text, "The print spooler did not answer within 10 s");

  ASSERT_TRUE(ask_script("thaw"));
  // The job the stalled call held is handed over once CUPS answers; then Wine lets it go.
  bool let_go = false;
  for (const auto until = Clock::now() + std::chrono::seconds(30); !let_go && Clock::now() < until;) {
    const auto now = system_platform().job_status(queue(), *job);
    let_go = now && !now->has_value();
    if (!let_go) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(let_go) << "Wine still holds the job after CUPS answered again";
}

}  // namespace
}  // namespace lv::platform
