/*
 * Follows print jobs after hand-over and reports each change in their state as an event with a
 * sentence for the user. Callers put jobs in a shared list under a mutex; one background thread,
 * started by the first job, moves them to a list of its own, asks the platform about each in turn
 * and sleeps between rounds. An event equal to the job's last one is not reported again. To shut
 * down, request the stop first and then wait for the thread, which is detached if the deadline
 * passes.
 */
#include "printing/job_follower.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace lv::printing {

namespace {

using Clock = std::chrono::steady_clock;
using platform::JobState;
using platform::PrinterState;

std::string joined(const std::vector<std::string>& first, const std::vector<std::string>& then) {
  std::string text;
  for (const auto* words : {&first, &then})
    for (const std::string& word : *words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

// Why a job waits and what ends the wait: the cause as a clause of its own, the action after it.
struct Wait {
  std::string cause;
  std::string action;
};

// A hold on the job is looked at before the printer's state, so a held job on a paused queue is
// told to be released. Nothing is returned when neither explains the wait.
std::optional<Wait> wait_of(const platform::JobStatus& status) {
  if (status.state == JobState::held)
    return Wait{"the receipt is held in the print queue", "release it in the printer settings and it will print"};
  switch (status.printer.state) {
    case PrinterState::paused:
      return Wait{"the receipt printer's queue is paused", "resume it in the printer settings and the receipt will print"};
    case PrinterState::stopped:
      return Wait{"the receipt printer's queue has stopped after a printer fault",
                  "check that the printer is on and connected, then resume the queue in the printer settings and "
                  "the receipt will print"};
    case PrinterState::offline:
      return Wait{"the receipt printer is offline", "switch it on and connect it, and the receipt will print"};
    case PrinterState::error:
      return Wait{"the receipt printer reports a fault (" + joined(status.printer.reasons, {}) + ")",
                  "check its paper, cover and connection, and the receipt will print"};
    case PrinterState::ready:
    case PrinterState::rejecting: break;  // a queue that refuses new jobs still prints those it has
  }
  return std::nullopt;
}

std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// A question the spooler did not answer says nothing of the job: it may still print.
std::string unknown_message(const std::string& cause) {
  return cause + ", so whether the receipt printed is not known yet: check the printer before printing the receipt again.";
}

// Once moved out of the shared list, a record belongs to the thread alone and is read and changed
// without the lock.
struct Followed {
  std::string printer_id;
  std::int64_t job_id = 0;
  // The age measured from here decides both the "has waited" wording and the polling pace.
  Clock::time_point handed_over;
  std::optional<JobState> known;    // what the spooler said last
  std::optional<JobEvent> reported;  // what was reported last
  bool done = false;
};

}  // namespace

// Without a waited time, a job still in the queue gets a plain status or the known cause; with
// one, the text states the seconds and always names a cause.
std::string job_message(const platform::JobStatus& status, std::optional<std::chrono::milliseconds> waited) {
  switch (status.state) {
    case JobState::completed: return "The receipt was sent to the printer in full.";
    case JobState::canceled:
      return "The receipt was canceled in the print queue and will not print: print it again if it is still needed.";
    case JobState::failed: {
      const std::string reasons = joined(status.job_reasons, status.printer.reasons);
      return "The receipt did not print, the print service gave up on it" + (reasons.empty() ? "" : " (" + reasons + ")") +
             ": check that the receipt printer is on and connected, then print the receipt again.";
    }
    case JobState::queued:
    case JobState::held:
    case JobState::printing: break;
  }
  std::optional<Wait> wait = wait_of(status);
  if (!waited) {
    if (wait) return capitalised(wait->cause) + ": " + wait->action + ".";
    return status.state == JobState::printing ? "The receipt is printing." : "The receipt is waiting its turn at the receipt printer.";
  }
  // A device that does not answer keeps the job printing while the scheduler tries again and again.
  if (!wait && status.state == JobState::printing)
    wait = Wait{"the receipt printer has not taken all of it yet", "check that the printer is on and connected, and the receipt will print"};
  if (!wait) wait = Wait{"the receipt printer has not taken it yet", "check that the printer is on, connected and has paper"};
  // Rounded up, so 1500 ms reads as 2 s.
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(*waited).count();
  return "The receipt has waited " + std::to_string(seconds) + " s because " + wait->cause + ": " + wait->action + ".";
}

// The mutex guards all the other members. One condition variable serves both directions, waking
// the thread for new jobs or a stop and waking the waiter at the end, hence notify_all throughout.
struct JobFollower::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<Followed> arrived;
  bool stop = false;
  bool ended = false;
};

namespace {

// One question to the spooler about one job, and the event it gives. Gone from the spooler, a job
// last seen held was removed by someone (only that ends a hold); any other has been sent (Windows
// drops a job once sent, CUPS forgets only old history).
JobEvent ask(platform::Platform& platform, Followed& job, const FollowTiming& timing) {
  JobEvent event{.job_id = job.job_id, .printer_id = job.printer_id, .state = JobState::queued, .reason = {}, .message = {}};
  const auto status = platform.job_status(job.printer_id, job.job_id);
  if (!status) {
    // The job is not marked done, so it is asked about again in the next round.
    event.state = job.known.value_or(JobState::queued);
    event.message = unknown_message(status.error().text);
  } else if (!*status) {
    // A job gone before any answer was received has no known state and so counts as completed.
    event.state = job.known == JobState::held ? JobState::canceled : JobState::completed;
    event.message = job_message({.state = event.state, .job_reasons = {}, .printer = {}});
    job.done = true;
  } else {
    const platform::JobStatus& said = **status;
    job.known = said.state;
    event.state = said.state;
    event.reason = joined(said.job_reasons, said.printer.reasons);
    const bool waited_long = !platform::job_state_is_final(said.state) && Clock::now() - job.handed_over >= timing.stuck_after;
    // The threshold is passed, not the real age: with 60 s the text says 60 s at every later poll,
    // where a growing number would make a new message each time.
    event.message = job_message(said, waited_long ? std::optional(timing.stuck_after) : std::nullopt);
    job.done = platform::job_state_is_final(said.state);
  }
  return event;
}

}  // namespace

JobFollower::JobFollower(platform::Platform& platform, JobReport report, FollowTiming timing)
    : platform_(platform), report_(std::move(report)), timing_(timing), shared_(std::make_shared<Shared>()) {}

JobFollower::~JobFollower() {
  request_stop();
  wait_stopped(Clock::time_point::max());
}

void JobFollower::follow(std::string printer_id, std::int64_t job_id) {
  const std::scoped_lock lock(shared_->mutex);
  // A stop is final: later jobs are dropped without a report.
  if (shared_->stop) return;
  shared_->arrived.push_back({.printer_id = std::move(printer_id), .job_id = job_id, .handed_over = Clock::now(),
                              .known = std::nullopt, .reported = std::nullopt, .done = false});
  if (!thread_.joinable())
    // The thread keeps the shared part and copies of what it uses: it may outlive the follower.
    thread_ = std::thread([shared = shared_, &platform = platform_, report = report_, timing = timing_] {
      run(shared, platform, report, timing);
    });
  shared_->wake.notify_all();
}

void JobFollower::request_stop() {
  const std::scoped_lock lock(shared_->mutex);
  shared_->stop = true;
  shared_->wake.notify_all();
}

// Call request_stop first: it is what makes the thread end, and it keeps follow from touching
// thread_ while this reads it unlocked.
bool JobFollower::wait_stopped(std::chrono::steady_clock::time_point deadline) {
  if (!thread_.joinable()) return true;
  std::unique_lock lock(shared_->mutex);
  if (!shared_->wake.wait_until(lock, deadline, [this] { return shared_->ended; })) {
    lock.unlock();
    // Destroying a joinable std::thread would terminate the program. The detached thread still
    // uses the platform by reference, so the platform must outlive it.
    thread_.detach();
    return false;
  }
  lock.unlock();
  thread_.join();
  return true;
}

void JobFollower::run(const std::shared_ptr<Shared>& shared, platform::Platform& platform, const JobReport& report,
                      const FollowTiming& timing) {
  std::vector<Followed> jobs;
  std::unique_lock lock(shared->mutex);
  while (!shared->stop) {
    std::ranges::move(shared->arrived, std::back_inserter(jobs));
    shared->arrived.clear();
    // Questions to the spooler may be slow, so they run unlocked and neither follow nor
    // request_stop has to wait for them.
    lock.unlock();
    for (Followed& job : jobs) {
      JobEvent event = ask(platform, job, timing);
      const std::scoped_lock reporting(shared->mutex);
      if (shared->stop) break;
      // Called with the lock held, so no report runs or begins once request_stop has returned. The
      // callback must therefore not call follow or request_stop on this follower, which would
      // deadlock.
      if (job.reported != event) report(event);
      job.reported = std::move(event);
    }
    lock.lock();
    std::erase_if(jobs, [](const Followed& job) { return job.done; });
    const auto now = Clock::now();
    // One recent job keeps the whole list at the faster pace.
    const bool young = std::ranges::any_of(jobs, [&](const Followed& job) { return now - job.handed_over < timing.stuck_after; });
    // Checking the list as well as the flag catches a job added during the unlocked round, whose
    // notification found nobody waiting.
    const auto woken = [&] { return shared->stop || !shared->arrived.empty(); };
    if (jobs.empty())
      shared->wake.wait(lock, woken);
    else
      shared->wake.wait_for(lock, young ? timing.poll : timing.slow_poll, woken);
  }
  shared->ended = true;
  shared->wake.notify_all();
}

}  // namespace lv::printing
