#pragma once
// Follows handed-over print jobs to their end on a thread of its own, so that neither the window
// nor the printer worker waits for it, and reports each change of what the spooler says of a job
// as a JobEvent: its state, the spooler's own reason words and one sentence for the cashier.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/platform.hpp"

namespace lv::printing {

struct JobEvent {
  std::int64_t job_id = 0;
  std::string printer_id;
  platform::JobState state = platform::JobState::queued;
  // The job's reason words, then its printer's, joined by ", "; empty when the spooler gave none or
  // could not be asked.
  std::string reason;
  // What happened and what to do, for the cashier.
  std::string message;
  bool operator==(const JobEvent&) const = default;
};

// Called on the follower's thread, never after the follower stopped.
using JobReport = std::function<void(const JobEvent&)>;

struct FollowTiming {
  // How often a job is asked after while it is young, and once it has waited past `stuck_after`.
  std::chrono::milliseconds poll{100};
  std::chrono::milliseconds slow_poll{2000};
  // A job not ended this long after its hand-over (queued, held, or printing to a device that does
  // not take it) is reported again, once, with why.
  std::chrono::milliseconds stuck_after{15000};
};

class JobFollower {
 public:
  JobFollower(platform::Platform& platform, JobReport report, FollowTiming timing = {});
  // Stops as stop does, waiting for a question to the spooler already asked to end.
  ~JobFollower();
  JobFollower(const JobFollower&) = delete;
  JobFollower& operator=(const JobFollower&) = delete;

  // Follows job `job_id` of printer `printer_id` from now until it ends or the follower stops.
  // Returns at once; safe from any thread. The thread starts with the first job.
  void follow(std::string printer_id, std::int64_t job_id);

  // Asks the thread to stop, without waiting: it stops at once, or as soon as a question to the
  // spooler already asked returns.
  void request_stop();
  // Waits until `deadline` for the thread to end; false when it is still in a question to the
  // spooler then, and is abandoned with it (it reports nothing more).
  bool wait_stopped(std::chrono::steady_clock::time_point deadline);

 private:
  struct Shared;
  static void run(const std::shared_ptr<Shared>& shared, platform::Platform& platform, const JobReport& report,
                  const FollowTiming& timing);

  platform::Platform& platform_;
  JobReport report_;
  FollowTiming timing_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// The cashier's sentence for what the spooler says of a job. `waited` is set once a job not ended
// has waited that long since its hand-over: the sentence then says so and why.
std::string job_message(const platform::JobStatus& status,
                        std::optional<std::chrono::milliseconds> waited = std::nullopt);

}  // namespace lv::printing
