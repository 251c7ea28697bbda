/*
 * Asks the scheduler about one job and then about its queue, and joins both answers into a single
 * JobStatus. The two requests share a connection, and the second is sent even when the first finds
 * no job, because the queue's answer decides what a missing job means: with the queue gone too the
 * job counts as canceled, with the queue still there the result is nothing. Any other failure of
 * either request ends the call with that error.
 */
#include "platform/posix/cups_job_status.hpp"

#include <array>
#include <limits>
#include <string>

#include "platform/posix/cups_connection.hpp"
#include "platform/posix/cups_printers.hpp"

namespace lv::platform::posix {

namespace {

// A stopped job waits for its queue to be started again, as a queued one does; nobody has to
// release the job itself.
JobState state_of(ipp_jstate_t state) {
  switch (state) {
    case IPP_JSTATE_PENDING: return JobState::queued;
    case IPP_JSTATE_HELD: return JobState::held;
    case IPP_JSTATE_PROCESSING: return JobState::printing;
    case IPP_JSTATE_STOPPED: return JobState::queued;
    case IPP_JSTATE_CANCELED: return JobState::canceled;
    case IPP_JSTATE_ABORTED: return JobState::failed;
    case IPP_JSTATE_COMPLETED: return JobState::completed;
  }
  return JobState::failed;
}

}  // namespace

Result<std::optional<JobStatus>> cups_job_status(std::string_view printer_name, std::int64_t job_id) {
  // No request is made for a number outside 1 to 2147483647: job-id is sent as an int, and the
  // cast below would turn 4294967297 into 1, which is another job.
  if (job_id <= 0 || job_id > std::numeric_limits<int>::max()) return std::optional<JobStatus>{};
  CupsConnection connection;
  if (auto connected = connection.connect(); !connected) return std::unexpected(connected.error());
  const std::string uri = printer_uri(printer_name);

  static constexpr std::array<const char*, 2> job_attributes{"job-state", "job-state-reasons"};
  IppMessage job_request(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
  ippAddString(job_request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddInteger(job_request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", static_cast<int>(job_id));
  ippAddStrings(job_request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(job_attributes.size()), nullptr, job_attributes.data());
  auto job = connection.exchange(std::move(job_request));
  const bool job_known = job.has_value();
  // cupsLastError tells of the latest request, so it has to be read before the queue is asked
  // about. Not found is let through here, with status left at its defaults, and settled after the
  // second answer.
  if (!job && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) return std::unexpected(job.error());
  JobStatus status;
  if (job_known) {
    ipp_attribute_t* state = ippFindAttribute(job->get(), "job-state", IPP_TAG_ENUM);
    if (state == nullptr) return fail("The print service at " + connection.address() + " did not tell the job's state");
    status.state = state_of(static_cast<ipp_jstate_t>(ippGetInteger(state, 0)));
    // The keyword "none" stands for having no reason, so leaving it out keeps job_reasons empty in
    // that case.
    if (ipp_attribute_t* reasons = ippFindAttribute(job->get(), "job-state-reasons", IPP_TAG_KEYWORD))
      for (int i = 0; i < ippGetCount(reasons); ++i)
        if (const char* r = ippGetString(reasons, i, nullptr); r != nullptr && std::string_view(r) != "none")
          status.job_reasons.emplace_back(r);
  }

  IppMessage printer_request(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
  ippAddString(printer_request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddStrings(printer_request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(printer_state_attributes.size()), nullptr, printer_state_attributes.data());
  auto printer = connection.exchange(std::move(printer_request));
  if (!printer) {
    // Deleting a queue cancels its jobs and forgets them at once: the job did not print.
    if (!job_known && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
      return std::optional(JobStatus{.state = JobState::canceled, .job_reasons = {}, .printer = {.name = std::string(printer_name)}});
    return std::unexpected(printer.error());
  }
  // Otherwise the scheduler forgets a job only with its old history.
  if (!job_known) return std::optional<JobStatus>{};
  // An IPP answer opens with its operation attributes, so the loop walks past them to the printer
  // group; read_printer_group stops at once on an attribute of another group and would find no
  // name.
  ipp_attribute_t* attr = ippFirstAttribute(printer->get());
  while (attr != nullptr && ippGetGroupTag(attr) != IPP_TAG_PRINTER) attr = ippNextAttribute(printer->get());
  auto read = read_printer_group(printer->get(), attr);
  if (!read) return fail("The print service at " + connection.address() + " did not tell the state of " + std::string(printer_name));
  status.printer = std::move(*read);
  return std::optional<JobStatus>(std::move(status));
}

}  // namespace lv::platform::posix
