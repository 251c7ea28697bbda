// Receipts followed to their end through a real CUPS scheduler: each case hands a receipt over with
// the real lvctl, follows its job in this process as the app does, and changes the queue, the job,
// the device or the scheduler while it is followed; the events must say what the scheduler knows,
// and never a final state it does not know.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "printing/cups_printing_fixture.hpp"
#include "printing/escpos.hpp"
#include "printing/job_follower.hpp"

namespace lv::printing {
namespace {

using namespace std::chrono_literals;
using testing::Clock;
using testing::CupsPrinting;
using testing::print;
using testing::tool;
using Commands = std::vector<std::vector<std::string>>;

// The events of one follower, for the test's thread to wait on; shared with the follower's thread,
// which may outlive the test when it was abandoned in a question to a frozen scheduler.
struct Reports {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<JobEvent> events;
};

// What a stage waits for: an event with this state, reason words including `reason`, and this
// message ("SERVER" standing for the scheduler's address).
struct Stage {
  Commands commands;  // CUPS tools, run first; "SERVER", "QUEUE", "JOB", "LISTENER" and "CLOSED"
                      // stand in; {"stop"} and {"freeze"} stop or freeze the scheduler
  std::string state;
  std::string reason;
  std::string message;
};

struct FollowFault {
  std::string label;
  Commands before;  // before the receipt is handed over
  std::vector<Stage> stages;
  bool printed;  // the receipt reaches the printer
  std::chrono::milliseconds stuck_after = FollowTiming{}.stuck_after;
};

void PrintTo(const FollowFault& c, std::ostream* os) { *os << c.label; }

const std::string sent = "The receipt was sent to the printer in full.";
const std::string paused =
    "The receipt printer's queue is paused: resume it in the printer settings and the receipt will print.";
const std::string held = "The receipt is held in the print queue: release it in the printer settings and it will print.";
const std::string canceled =
    "The receipt was canceled in the print queue and will not print: print it again if it is still needed.";
const std::string refused =
    "The receipt has waited 2 s because the receipt printer has not taken all of it yet: check that the printer is on "
    "and connected, and the receipt will print.";
const std::string not_known = ", so whether the receipt printed is not known yet: check the printer before printing the receipt again.";

class CupsFollowedJob : public CupsPrinting, public ::testing::WithParamInterface<FollowFault> {
 protected:
  std::uint16_t closed_port = 0;

  void SetUp() override {
    CupsPrinting::SetUp();
    ::close(testing::bound_socket(closed_port));  // a port that nobody listens on any more
  }

  void run(std::vector<std::string> command, int job_id) {
    if (command == std::vector<std::string>{"stop"}) return cups->stop();
    if (command == std::vector<std::string>{"freeze"}) return cups->freeze();
    for (std::string& arg : command) {
      if (arg == "SERVER") arg = cups->server();
      if (arg == "QUEUE") arg = queue;
      if (arg == "JOB") arg = std::to_string(job_id);
      if (arg == "LISTENER") arg = "socket://127.0.0.1:" + std::to_string(printer.port()) + "/?snmp=false";
      if (arg == "CLOSED") arg = "socket://127.0.0.1:" + std::to_string(closed_port) + "/?snmp=false";
    }
    const auto ran = tool(command);
    ASSERT_EQ(ran.exit_code, 0U) << ran.out << ran.err;
  }

  std::string with_server(std::string text) const {
    if (const auto at = text.find("SERVER"); at != std::string::npos) text.replace(at, 6, cups->server());
    return text;
  }
};

std::string shown(const std::vector<JobEvent>& events) {
  std::string text;
  for (const JobEvent& e : events)
    text += std::string(platform::job_state_name(e.state)) + " [" + e.reason + "] " + e.message + "\n";
  return text;
}

TEST_P(CupsFollowedJob, GivesTheEventsTheSchedulerKnows) {
  const FollowFault& fault = GetParam();
  for (const auto& command : fault.before) ASSERT_NO_FATAL_FAILURE(run(command, 0));
  const auto handed = print(queue, "Hello", "Order 7");
  ASSERT_EQ(handed.out, testing::reply_ok(queue, 1)) << handed.err;
  constexpr int job_id = 1;

  auto reports = std::make_shared<Reports>();
  JobFollower follower(
      platform::system_platform(),
      [reports](const JobEvent& event) {
        const std::scoped_lock lock(reports->mutex);
        reports->events.push_back(event);
        reports->changed.notify_all();
      },
      {.poll = FollowTiming{}.poll, .slow_poll = FollowTiming{}.slow_poll, .stuck_after = fault.stuck_after});
  follower.follow(queue, job_id);

  std::size_t seen = 0;
  for (const Stage& stage : fault.stages) {
    for (const auto& command : stage.commands) ASSERT_NO_FATAL_FAILURE(run(command, job_id));
    const std::string message = with_server(stage.message);
    std::unique_lock lock(reports->mutex);
    const bool reached = reports->changed.wait_for(lock, 60s, [&] {
      for (; seen < reports->events.size(); ++seen) {
        const JobEvent& e = reports->events[seen];
        if (platform::job_state_name(e.state) == stage.state && e.reason.find(stage.reason) != std::string::npos &&
            e.message == message)
          return true;
      }
      return false;
    });
    ASSERT_TRUE(reached) << "waiting for " << stage.state << " [" << stage.reason << "] " << message << "\nafter:\n"
                         << shown(reports->events) << cups->error_log();
    const JobEvent& e = reports->events[seen];
    EXPECT_EQ(e.job_id, job_id);
    EXPECT_EQ(e.printer_id, queue);
    // Nothing final is ever reported before the last stage.
    for (std::size_t i = 0; i < seen; ++i) EXPECT_FALSE(job_state_is_final(reports->events[i].state)) << shown(reports->events);
    ++seen;
  }

  if (fault.printed) {
    const auto received = printer.wait_for_job(30s);
    ASSERT_TRUE(received) << cups->error_log();
    const Bytes encoded = encode_receipt("Hello");
    EXPECT_EQ(*received, std::string(encoded.begin(), encoded.end()));
  } else {
    EXPECT_EQ(printer.jobs_received(), 0U);
  }
  // Closing is never held up by the scheduler, however it is.
  follower.request_stop();
  const auto stop_start = Clock::now();
  follower.wait_stopped(Clock::now() + 1500ms);
  EXPECT_LT(Clock::now() - stop_start, 2s);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CupsFollowedJob,
    ::testing::Values(
        FollowFault{"printed", {}, {{{}, "completed", "", sent}}, true},
        // With the app's own long wait: a paused queue is reported at once, again after 15 s, and
        // the receipt prints once the queue is resumed.
        FollowFault{"disabled_then_enabled",
                    Commands{{"cupsdisable", "-h", "SERVER", "QUEUE"}},
                    {{{}, "queued", "paused", paused},
                     {{},
                      "queued",
                      "paused",
                      "The receipt has waited 15 s because the receipt printer's queue is paused: resume it in the "
                      "printer settings and the receipt will print."},
                     {{{"cupsenable", "-h", "SERVER", "QUEUE"}}, "completed", "", sent}},
                    true},
        FollowFault{"held_then_released",
                    Commands{{"cupsdisable", "-h", "SERVER", "QUEUE"}},
                    {{{{"lp", "-h", "SERVER", "-i", "JOB", "-H", "hold"}}, "held", "job-hold-until-specified", held},
                     {{{"cupsenable", "-h", "SERVER", "QUEUE"}, {"lp", "-h", "SERVER", "-i", "JOB", "-H", "resume"}},
                      "completed",
                      "",
                      sent}},
                    true},
        FollowFault{"held_then_canceled",
                    Commands{{"cupsdisable", "-h", "SERVER", "QUEUE"}},
                    {{{{"lp", "-h", "SERVER", "-i", "JOB", "-H", "hold"}}, "held", "job-hold-until-specified", held},
                     {{{"cancel", "-h", "SERVER", "JOB"}}, "canceled", "", canceled}},
                    false},
        // Deleting a queue cancels its jobs and forgets them: not a job that was sent.
        FollowFault{"queue_deleted",
                    Commands{{"cupsdisable", "-h", "SERVER", "QUEUE"}},
                    {{{}, "queued", "paused", paused}, {{{"lpadmin", "-h", "SERVER", "-x", "QUEUE"}}, "canceled", "", canceled}},
                    false},
        // A device that refuses the connection keeps the job printing whatever the error policy: the
        // socket backend tries again and again. Past the long wait that is said; the receipt prints
        // once the device is there, or ends canceled when someone removes it.
        FollowFault{"device_refuses_under_stop_printer",
                    Commands{{"lpadmin", "-h", "SERVER", "-p", "QUEUE", "-v", "CLOSED", "-o",
                              "printer-error-policy=stop-printer"}},
                    {{{}, "printing", "job-printing", refused},
                     {{{"lpadmin", "-h", "SERVER", "-p", "QUEUE", "-v", "LISTENER"}}, "completed", "", sent}},
                    true,
                    2s},
        FollowFault{"device_refuses_under_abort_job",
                    Commands{{"lpadmin", "-h", "SERVER", "-p", "QUEUE", "-v", "CLOSED", "-o",
                              "printer-error-policy=abort-job"}},
                    {{{}, "printing", "job-printing", refused}, {{{"cancel", "-h", "SERVER", "JOB"}}, "canceled", "", canceled}},
                    false,
                    2s},
        // A scheduler gone or frozen after the hand-over says nothing of the job: reported with the
        // cause, never as an end.
        FollowFault{"scheduler_stopped",
                    Commands{{"cupsdisable", "-h", "SERVER", "QUEUE"}},
                    {{{}, "queued", "paused", paused},
                     {{{"stop"}}, "queued", "", "Cannot reach the print service at SERVER: Connection refused (os error 111)" + not_known}},
                    false},
        FollowFault{"scheduler_frozen",
                    Commands{{"cupsdisable", "-h", "SERVER", "QUEUE"}},
                    {{{}, "queued", "paused", paused},
                     {{{"freeze"}}, "queued", "", "The print service at SERVER did not answer within 10 s" + not_known}},
                    false}),
    [](const auto& c) { return c.param.label; });

}  // namespace
}  // namespace lv::printing
