// The follower of handed-over jobs against scripted spooler answers: which events each sequence
// gives (changes only, the long wait once, a job gone from the spooler, a spooler that cannot be
// asked), and that neither a new job nor the close waits on a question to the spooler.
#include "printing/job_follower.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "support/fake_platform.hpp"

namespace lv::printing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::JobState;
using platform::JobStatus;
using platform::PrinterState;
using Answer = Result<std::optional<JobStatus>>;

// What the reports reached, for the test's thread to wait on.
class Reports {
 public:
  // The function holds a bare pointer to this object, so the Reports must outlive whatever calls
  // it. Events arrive on a different thread from the test's, hence the lock around the list.
  JobReport sink() {
    return [this](const JobEvent& event) {
      const std::scoped_lock lock(mutex_);
      events_.push_back(event);
      changed_.notify_all();
    };
  }
  // The events once `done` holds of them, or when 10 s are up.
  std::vector<JobEvent> wait(const std::function<bool(const std::vector<JobEvent>&)>& done) {
    // The lock is given up during the wait, and `done` is checked again under it after a report.
    // When the time runs out, whatever has arrived is returned, perhaps too little, so a test has
    // to check the number itself.
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return done(events_); });
    return events_;
  }
  // A copy taken without waiting, for showing that nothing more has come.
  std::vector<JobEvent> now() {
    const std::scoped_lock lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<JobEvent> events_;
};

// A successful answer that holds a status. The defaults describe a ready printer and no reasons,
// so a case spells out only what matters to it.
Answer said(JobState state, std::vector<std::string> job_reasons = {}, PrinterState printer = PrinterState::ready,
            std::vector<std::string> printer_reasons = {}) {
  return std::optional(JobStatus{.state = state,
                                 .job_reasons = std::move(job_reasons),
                                 .printer = {.name = "Kitchen_Receipt", .state = printer, .reasons = std::move(printer_reasons)}});
}
// The spooler answered but no longer knows the job: a success holding no status, which the
// follower must tell apart from a failure.
Answer gone() { return std::optional<JobStatus>{}; }
// The question itself failed, so nothing new is known of the job. This text comes back word for
// word at the start of not_known.
Answer unanswered() { return fail("The print service at 127.0.0.1:631 did not answer within 10 s"); }

// One answer of the spooler, given for at least `lasting` (and at least once).
struct Step {
  Answer answer;
  // With 0 the next question already gets the next step. On the last step the time has no effect.
  std::chrono::milliseconds lasting{0};
};

// What one report must say. The reason lists the job's reasons and then the printer's, joined by
// ", ", and is empty when neither gives one.
struct Expected {
  JobState state;
  std::string reason;
  std::string message;
};

// The events must match in number as well as in order, so one report too many fails a case just as
// a missing one does.
struct FollowCase {
  std::string label;
  std::vector<Step> steps;  // the last one is given from then on
  std::vector<Expected> events;
};

// Gives the steps in turn, each for its time.
std::function<Answer(std::string_view, std::int64_t)> script(std::vector<Step> steps) {
  struct State {
    std::vector<Step> steps;
    std::size_t at = 0;
    // The first step's time runs from the making of the script, not from the first question. Later
    // steps are timed from the question that first gets them.
    Clock::time_point since = Clock::now();
    bool given = false;
  };
  // A std::function may be copied, so the position lives in shared state and each copy goes on
  // from the same step.
  auto state = std::make_shared<State>(State{.steps = std::move(steps)});
  return [state](std::string_view printer, std::int64_t job_id) -> Answer {
    EXPECT_EQ(printer, "Kitchen_Receipt");
    EXPECT_EQ(job_id, 42);
    State& s = *state;
    // A question moves on by one step at most, once the current step has been given and its time
    // is up. The flag matters for the first step, whose time could run out before anyone asks; a
    // later step is handed out by the very question that moves to it. The last step has no
    // successor and repeats, so the list must hold at least one.
    if (s.given && s.at + 1 < s.steps.size() && Clock::now() - s.since >= s.steps[s.at].lasting) {
      ++s.at;
      s.since = Clock::now();
    }
    s.given = true;
    return s.steps[s.at].answer;
  };
}

// The messages are written out in full, so a new wording in the follower has to be made here too.
// They depend on the printer as well as the job: a queued job gives this one on a ready printer,
// but the paused one when the queue is paused.
const std::string waiting_turn = "The receipt is waiting its turn at the receipt printer.";
const std::string printing_now = "The receipt is printing.";
const std::string sent = "The receipt was sent to the printer in full.";
const std::string canceled = "The receipt was canceled in the print queue and will not print: print it again if it is still needed.";
const std::string paused = "The receipt printer's queue is paused: resume it in the printer settings and the receipt will print.";
const std::string held = "The receipt is held in the print queue: release it in the printer settings and it will print.";
// The same text is expected whether the job was last known as queued, printing or held.
const std::string not_known =
    "The print service at 127.0.0.1:631 did not answer within 10 s, so whether the receipt printed is not known yet: "
    "check the printer before printing the receipt again.";

void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.label; }

class FollowedJob : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowedJob, ReportsEachChangeOnceAndEndsWithWhatIsKnown) {
  // The fake and the reports are declared before the follower, so they still exist while it is
  // being destroyed.
  testing::FakePlatform fake;
  fake.on_job_status = script(GetParam().steps);
  Reports reports;
  // With pauses of 1 ms a step of 20 ms is normally seen many times, which shows that an unchanged
  // answer is not reported again. The long wait comes at 100 ms: the steps of 20 and 50 ms stay
  // below it even when added up within a case, and those of 300 ms pass it.
  JobFollower follower(fake, reports.sink(), {.poll = 1ms, .slow_poll = 1ms, .stuck_after = 100ms});
  follower.follow("Kitchen_Receipt", 42);
  // Waits for at least the expected number; a surplus event is caught by the count below.
  const auto events = reports.wait([&](const auto& e) { return e.size() >= GetParam().events.size(); });
  // Whatever the last answer, nothing more is reported once it was.
  std::this_thread::sleep_for(150ms);
  // The pause before this is longer than the 100 ms of the long wait, so a job that was wrongly
  // still followed had time to be reported again.
  ASSERT_EQ(reports.now().size(), GetParam().events.size());
  // This is an earlier copy of a list that only grows, so it cannot be longer than the number just
  // checked, and the index stays inside the expected events.
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].job_id, 42);
    EXPECT_EQ(events[i].printer_id, "Kitchen_Receipt");
    // Comparing names makes a failure show a readable word.
    EXPECT_EQ(platform::job_state_name(events[i].state), platform::job_state_name(GetParam().events[i].state));
    EXPECT_EQ(events[i].reason, GetParam().events[i].reason);
    EXPECT_EQ(events[i].message, GetParam().events[i].message);
  }
}

// In the paused case of 300 ms the first answer gives one event, the 100 ms mark a second and the
// completion a third; the polls in between add nothing. So short a wait is expected to read as "1
// s" in the message. In the case that starts unanswered, the job counts as queued until an answer
// comes. Its later held state is remembered across the second failure, so the job that is then
// gone ends as canceled and not as completed.
INSTANTIATE_TEST_SUITE_P(
    Sequences, FollowedJob,
    ::testing::Values(
        FollowCase{"queued_printing_completed",
                   {{said(JobState::queued, {"job-queued"}), 20ms},
                    {said(JobState::printing, {"job-printing"}), 20ms},
                    {said(JobState::completed, {"job-completed-successfully"})}},
                   {{JobState::queued, "job-queued", waiting_turn},
                    {JobState::printing, "job-printing", printing_now},
                    {JobState::completed, "job-completed-successfully", sent}}},
        // Reasons of the job, then of its printer; a change of reasons alone is reported.
        FollowCase{"paused_queue_resumed",
                   {{said(JobState::queued, {}, PrinterState::paused, {"paused"}), 20ms},
                    {said(JobState::queued, {"job-queued"}, PrinterState::paused, {"paused"}), 20ms},
                    {said(JobState::printing, {"job-printing"}, PrinterState::ready, {"connecting-to-device"}), 20ms},
                    {gone()}},
                   {{JobState::queued, "paused", paused},
                    {JobState::queued, "job-queued, paused", paused},
                    {JobState::printing, "job-printing, connecting-to-device", printing_now},
                    {JobState::completed, "", sent}}},
        // Past the long wait a job still waiting is reported once more, saying how long and why.
        FollowCase{"paused_past_the_long_wait",
                   {{said(JobState::queued, {}, PrinterState::paused, {"paused"}), 300ms}, {said(JobState::completed)}},
                   {{JobState::queued, "paused", paused},
                    {JobState::queued, "paused",
                     "The receipt has waited 1 s because the receipt printer's queue is paused: resume it in the "
                     "printer settings and the receipt will print."},
                    {JobState::completed, "", sent}}},
        FollowCase{"queued_past_the_long_wait_on_a_ready_printer",
                   {{said(JobState::queued), 300ms}, {said(JobState::completed)}},
                   {{JobState::queued, "", waiting_turn},
                    {JobState::queued, "",
                     "The receipt has waited 1 s because the receipt printer has not taken it yet: check that the "
                     "printer is on, connected and has paper."},
                    {JobState::completed, "", sent}}},
        FollowCase{"printing_past_the_long_wait",
                   {{said(JobState::printing, {"job-printing"}), 300ms}, {said(JobState::completed)}},
                   {{JobState::printing, "job-printing", printing_now},
                    {JobState::printing, "job-printing",
                     "The receipt has waited 1 s because the receipt printer has not taken all of it yet: check that "
                     "the printer is on and connected, and the receipt will print."},
                    {JobState::completed, "", sent}}},
        // Only someone removing it ends a hold: a held job gone is canceled, any other gone was sent.
        FollowCase{"held_then_gone", {{said(JobState::held, {"job-hold-until-specified"}), 20ms}, {gone()}},
                   {{JobState::held, "job-hold-until-specified", held}, {JobState::canceled, "", canceled}}},
        FollowCase{"queued_then_gone", {{said(JobState::queued), 20ms}, {gone()}},
                   {{JobState::queued, "", waiting_turn}, {JobState::completed, "", sent}}},
        FollowCase{"gone_at_once", {{gone()}}, {{JobState::completed, "", sent}}},
        FollowCase{"aborted",
                   {{said(JobState::printing), 20ms},
                    {said(JobState::failed, {"job-aborted-by-system"}, PrinterState::ready, {"offline-report"})}},
                   {{JobState::printing, "", printing_now},
                    {JobState::failed, "job-aborted-by-system, offline-report",
                     "The receipt did not print, the print service gave up on it (job-aborted-by-system, "
                     "offline-report): check that the receipt printer is on and connected, then print the receipt "
                     "again."}}},
        FollowCase{"canceled", {{said(JobState::canceled, {"job-canceled-by-user"})}},
                   {{JobState::canceled, "job-canceled-by-user", canceled}}},
        // A spooler that cannot be asked is reported with the last state known, never a final one,
        // and the job is followed on until it answers.
        FollowCase{"unanswered_while_printing",
                   {{said(JobState::printing), 20ms}, {unanswered(), 50ms}, {said(JobState::completed)}},
                   {{JobState::printing, "", printing_now},
                    {JobState::printing, "", not_known},
                    {JobState::completed, "", sent}}},
        FollowCase{"unanswered_from_the_start_then_held_and_gone",
                   {{unanswered(), 50ms}, {said(JobState::held), 20ms}, {unanswered(), 20ms}, {gone()}},
                   {{JobState::queued, "", not_known},
                    {JobState::held, "", held},
                    {JobState::held, "", not_known},
                    {JobState::canceled, "", canceled}}},
        FollowCase{"printer_offline_then_fault",
                   {{said(JobState::queued, {}, PrinterState::offline, {"offline-report"}), 20ms},
                    {said(JobState::queued, {}, PrinterState::error, {"media-empty-error"}), 20ms},
                    {said(JobState::completed)}},
                   {{JobState::queued, "offline-report",
                     "The receipt printer is offline: switch it on and connect it, and the receipt will print."},
                    {JobState::queued, "media-empty-error",
                     "The receipt printer reports a fault (media-empty-error): check its paper, cover and connection, "
                     "and the receipt will print."},
                    {JobState::completed, "", sent}}}),
    [](const auto& c) { return c.param.label; });

// Job 1 ends while job 2 stays held, so the end of one must not cost the other its report. Job 2
// is still open when the follower is destroyed.
TEST(JobFollower, FollowsJobsTogetherEachToItsOwnEnd) {
  testing::FakePlatform fake;
  fake.on_job_status = [](std::string_view, std::int64_t job_id) -> Answer {
    return job_id == 1 ? said(JobState::completed) : said(JobState::held);
  };
  Reports reports;
  // The 10 s keep the long-wait report of the held job out of the count.
  JobFollower follower(fake, reports.sink(), {.poll = 1ms, .slow_poll = 1ms, .stuck_after = 10s});
  follower.follow("Kitchen_Receipt", 1);
  follower.follow("Kitchen_Receipt", 2);
  const auto events = reports.wait([](const auto& e) { return e.size() >= 2; });
  ASSERT_EQ(events.size(), 2U);
  // Keyed by job, so the test does not depend on which of the two is reported first.
  std::map<std::int64_t, std::string> state;
  for (const auto& e : events) state[e.job_id] = platform::job_state_name(e.state);
  EXPECT_EQ(state, (std::map<std::int64_t, std::string>{{1, "completed"}, {2, "held"}}));
}

// A spooler that never answers holds up neither the next job's hand-over nor the close; the
// abandoned question reports nothing when it returns.
TEST(JobFollower, NeitherANewJobNorTheCloseWaitsOnTheSpooler) {
  // One condition variable serves two waits, the test's for `asked` and the question's for `open`,
  // so both sides use a predicate and notify all waiters.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    bool asked = false;
  };
  // Shared, because the question may still be using the gate when the test function has ended. The
  // lambda kept in the static fake holds its own reference.
  auto gate = std::make_shared<Gate>();
  // Static: the abandoned thread may still be returning from it when the test ends.
  static testing::FakePlatform fake;
  fake.on_job_status = [gate](std::string_view, std::int64_t) -> Answer {
    std::unique_lock lock(gate->mutex);
    gate->asked = true;
    gate->opened.notify_all();
    // The question stays here, as with a spooler that does not answer, until the test opens the
    // gate.
    gate->opened.wait(lock, [&] { return gate->open; });
    return said(JobState::completed);
  };
  auto reports = std::make_shared<Reports>();
  // The callback shares ownership of the reports, so a late report would still find them alive.
  JobFollower follower(fake, [reports](const JobEvent& e) { reports->sink()(e); }, {.poll = 1ms, .slow_poll = 1ms, .stuck_after = 10s});
  follower.follow("Kitchen_Receipt", 1);
  {
    std::unique_lock lock(gate->mutex);
    // Makes sure the first question is under way. Otherwise the second job could be handed over
    // before it, and a quick return would prove nothing.
    ASSERT_TRUE(gate->opened.wait_for(lock, 10s, [&] { return gate->asked; }));
  }
  // The gate opens only further down, so a hand-over that waited for the answer would hang the
  // test here.
  follower.follow("Kitchen_Receipt", 2);  // returns while the spooler is being asked

  follower.request_stop();
  // False means the follower had not finished by the deadline, as its question is still out. What
  // matters is that the call returns at the deadline instead of waiting for the gate.
  EXPECT_FALSE(follower.wait_stopped(Clock::now() + 100ms));
  {
    const std::scoped_lock lock(gate->mutex);
    // The answer let through now is a completed job, which would be reported if the job were still
    // followed.
    gate->open = true;
    gate->opened.notify_all();
  }
  // Gives the released question time to return before the list is read. Job 2 must not appear in
  // it either.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(reports->now().empty());
}

// Here the spooler answers at once, so the stop has only the pause between two questions to cut
// short.
TEST(JobFollower, StopsAtOnceBetweenQuestions) {
  testing::FakePlatform fake;
  fake.on_job_status = [](std::string_view, std::int64_t) -> Answer { return said(JobState::held); };
  Reports reports;
  // The pause of 1 s is twice the 500 ms allowed below, so a follower that slept it out would fail
  // the test.
  JobFollower follower(fake, reports.sink(), {.poll = 1s, .slow_poll = 1s, .stuck_after = 10s});
  follower.follow("Kitchen_Receipt", 1);
  // Once the first report is in, the first question has been answered, so the stop does not have
  // to wait for it.
  reports.wait([](const auto& e) { return !e.empty(); });
  follower.request_stop();
  EXPECT_TRUE(follower.wait_stopped(Clock::now() + 500ms));
  follower.follow("Kitchen_Receipt", 2);  // after the stop: not followed
  std::this_thread::sleep_for(20ms);
  // The one event is the held state of job 1; a second would mean that job 2 was followed or job 1
  // reported again.
  EXPECT_EQ(reports.now().size(), 1U);
}

}  // namespace
}  // namespace lv::printing
