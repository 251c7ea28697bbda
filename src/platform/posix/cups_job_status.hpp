#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.hpp"
#include "platform/print_job.hpp"

namespace lv::platform::posix {
// What the scheduler says now of job `job_id` and of the queue it is in, from a Get-Job-Attributes
// and a Get-Printer-Attributes request over one connection, each step bounded; nothing when the
// scheduler no longer knows the job.
Result<std::optional<JobStatus>> cups_job_status(std::string_view printer_name, std::int64_t job_id);
}  // namespace lv::platform::posix
