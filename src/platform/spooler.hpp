#pragma once
// One raw print job, step by step, as the print spooler takes it: the bytes reach the printer
// unchanged, with no driver or filter in between. Each step that can fail returns the failure's
// text, read right after the failing call.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.hpp"

namespace lv::platform {

class Spooler {
 public:
  virtual ~Spooler() = default;
  // Fails for a printer the spooler does not know.
  virtual Result<void> open_printer(std::string_view printer_name) = 0;
  // A raw document; the name is what the queue shows for the job.
  virtual Result<void> start_document(std::string_view document_name) = 0;
  // The spooler's own number of the document once it was started: what its queue, its tools and
  // a follower of the job know it by.
  virtual std::optional<std::int64_t> job_id() const = 0;
  virtual Result<void> start_page() = 0;
  // The whole document in one call. Fails also when fewer bytes than given were taken.
  virtual Result<void> write(std::span<const std::uint8_t> bytes) = 0;
  virtual void end_page() = 0;
  // Fails when the spooler refuses the document at its end (Windows hands a job over to a print
  // server only then): the job was not taken, whatever the steps before it said.
  virtual Result<void> end_document() = 0;
  virtual void close_printer() = 0;
};

}  // namespace lv::platform
