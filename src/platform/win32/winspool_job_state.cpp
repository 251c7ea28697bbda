#include "platform/win32/winspool_job_state.hpp"

#include <winspool.h>

#include <array>

#include "platform/win32/status_bits.hpp"
#include "platform/win32/utf16.hpp"

namespace lv::platform::win32 {

namespace {

// Newer than MinGW's winspool.h: the job is kept in the queue (printed jobs kept, or held by SetJob
// until released), and the job is rendered on this machine rather than on the print server.
constexpr DWORD job_status_retained = 0x2000;
constexpr DWORD job_status_rendering_locally = 0x4000;

// The JOB_STATUS_* bits by name, as the reasons of a job.
constexpr std::array<StatusBit, 15> status_bits{{
    {JOB_STATUS_PAUSED, "JOB_STATUS_PAUSED"},
    {JOB_STATUS_ERROR, "JOB_STATUS_ERROR"},
    {JOB_STATUS_DELETING, "JOB_STATUS_DELETING"},
    {JOB_STATUS_SPOOLING, "JOB_STATUS_SPOOLING"},
    {JOB_STATUS_PRINTING, "JOB_STATUS_PRINTING"},
    {JOB_STATUS_OFFLINE, "JOB_STATUS_OFFLINE"},
    {JOB_STATUS_PAPEROUT, "JOB_STATUS_PAPEROUT"},
    {JOB_STATUS_PRINTED, "JOB_STATUS_PRINTED"},
    {JOB_STATUS_DELETED, "JOB_STATUS_DELETED"},
    {JOB_STATUS_BLOCKED_DEVQ, "JOB_STATUS_BLOCKED_DEVQ"},
    {JOB_STATUS_USER_INTERVENTION, "JOB_STATUS_USER_INTERVENTION"},
    {JOB_STATUS_RESTART, "JOB_STATUS_RESTART"},
    {JOB_STATUS_COMPLETE, "JOB_STATUS_COMPLETE"},
    {job_status_retained, "JOB_STATUS_RETAINED"},
    {job_status_rendering_locally, "JOB_STATUS_RENDERING_LOCALLY"},
}};

// The strongest first:
// - PRINTED or COMPLETE: every byte went to the device (COMPLETE is set once the data is sent, even
//   if the device has not finished), so it is completed even when the spooler then deletes it.
// - DELETING or DELETED without that: someone removed it before it was sent: canceled.
// - PAUSED: held until someone resumes it, even in the middle of printing.
// - PRINTING: its bytes are going to the port.
// - anything else (SPOOLING while the program still writes it, RESTART after someone restarted it,
//   or no bit at all) is waiting its turn: queued.
// ERROR, OFFLINE, PAPEROUT, BLOCKED_DEVQ and USER_INTERVENTION change none of this: the spooler
// keeps a job in trouble in its queue and tries it again until it prints or someone deletes it, so
// they are reasons of a job still printing or queued. Windows never gives a job up by itself, so
// nothing here is failed.
JobState state_of(DWORD status) {
  if ((status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE)) != 0) return JobState::completed;
  if ((status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) != 0) return JobState::canceled;
  if ((status & JOB_STATUS_PAUSED) != 0) return JobState::held;
  if ((status & JOB_STATUS_PRINTING) != 0) return JobState::printing;
  return JobState::queued;
}

}  // namespace

JobReading read_job_status(DWORD status, std::wstring_view status_text) {
  JobReading reading{.state = state_of(status), .reasons = {}};
  append_set_bits(status, status_bits, reading.reasons);
  // The port or language monitor's own words ("Paper out", in the system's language); the spooler
  // shows them in place of the bits, so they are kept whole, last.
  if (!status_text.empty()) reading.reasons.push_back(to_utf8_lossy(status_text));
  return reading;
}

}  // namespace lv::platform::win32
