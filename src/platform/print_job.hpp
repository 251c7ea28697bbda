#pragma once
// What the spooler says of one job it was handed: the seam through which a job is followed to its
// end. Each system reads it from its own spooler; the reading of the spooler's own words into a
// cashier's sentence is done above this, once for every system.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer_state.hpp"

namespace lv::platform {

// queued: waiting its turn; held: kept back until someone releases it; printing: bytes are going
// to the device; completed: the spooler delivered every byte to the device (not proof of paper);
// failed: the spooler gave up on it; canceled: someone removed it.
enum class JobState { queued, held, printing, completed, failed, canceled };

// The last three states are final: the job will not change again.
constexpr bool job_state_is_final(JobState state) {
  return state == JobState::completed || state == JobState::failed || state == JobState::canceled;
}

// "queued", "held", "printing", "completed", "failed" or "canceled".
constexpr std::string_view job_state_name(JobState state) {
  switch (state) {
    case JobState::queued: return "queued";
    case JobState::held: return "held";
    case JobState::printing: return "printing";
    case JobState::completed: return "completed";
    case JobState::failed: return "failed";
    case JobState::canceled: return "canceled";
  }
  return "failed";
}

struct JobStatus {
  JobState state = JobState::queued;
  std::vector<std::string> job_reasons;  // the spooler's own words for the job, "none" left out
  InstalledPrinter printer;              // the queue the job is in, with its state and reasons
};

}  // namespace lv::platform
