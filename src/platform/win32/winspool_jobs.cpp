#include "platform/win32/winspool_jobs.hpp"

#include <windows.h>
#include <winspool.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/utf16.hpp"
#include "platform/win32/win32.hpp"
#include "platform/win32/winspool_job_state.hpp"
#include "platform/win32/winspool_printers.hpp"

namespace lv::platform::win32 {

namespace {

// A printer handle of OpenPrinterW, closed when it goes out of scope.
class OpenedPrinter {
 public:
  explicit OpenedPrinter(HANDLE handle) : handle_(handle) {}
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  ~OpenedPrinter() { ::ClosePrinter(handle_); }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

Result<std::optional<JobStatus>> winspool_job_status(std::string_view printer_name, std::int64_t job_id) {
  std::wstring name = to_utf16(printer_name);
  HANDLE handle = nullptr;
  if (!::OpenPrinterW(name.data(), &handle, nullptr)) return last_error();
  const OpenedPrinter printer(handle);
  // A number the spooler cannot have given is a job it does not hold.
  if (job_id <= 0 || job_id > std::numeric_limits<DWORD>::max()) return std::nullopt;

  const auto id = static_cast<DWORD>(job_id);
  DWORD needed = 0;
  std::vector<BYTE> buffer;
  // The job's description can grow between the size query and the read (a longer status text).
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    if (::GetJobW(printer.get(), id, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) break;
    const DWORD error = ::GetLastError();
    if (error == ERROR_INSUFFICIENT_BUFFER) {
      buffer.resize(needed);
      continue;
    }
    // ERROR_INVALID_PARAMETER is Windows' answer for a job id it does not hold (any more); Wine
    // answers it with a failure and no error code at all.
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_SUCCESS) return std::nullopt;
    return last_error();
  }
  if (buffer.size() < sizeof(JOB_INFO_1W)) return fail("the print spooler described the job in fewer bytes than it takes");
  const auto& job = *reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
  JobReading reading = read_job_status(job.Status, job.pStatus != nullptr ? std::wstring_view(job.pStatus) : std::wstring_view());

  auto queue = winspool_printer(printer.get());
  if (!queue) return std::unexpected(std::move(queue.error()));
  return JobStatus{.state = reading.state, .job_reasons = std::move(reading.reasons), .printer = std::move(*queue)};
}

}  // namespace lv::platform::win32
