#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.hpp"
#include "platform/print_job.hpp"

namespace lv::platform::win32 {
// What the Windows spooler says now of one job on the named printer: GetJobW (level 1) for the job,
// GetPrinterW (level 2) for its printer. Nothing when the spooler no longer holds the job.
Result<std::optional<JobStatus>> winspool_job_status(std::string_view printer_name, std::int64_t job_id);
}  // namespace lv::platform::win32
