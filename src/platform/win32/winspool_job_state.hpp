#pragma once
// What the Windows spooler's word for a job (JOB_INFO's Status bits and the monitor's pStatus text)
// says: the job's state and the spooler's own words for it.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/print_job.hpp"

namespace lv::platform::win32 {

struct JobReading {
  JobState state = JobState::queued;
  std::vector<std::string> reasons;  // each set JOB_STATUS_* bit by name, then the status text
};

// status_text is JOB_INFO's pStatus, empty when the spooler gave none.
JobReading read_job_status(DWORD status, std::wstring_view status_text);

}  // namespace lv::platform::win32
