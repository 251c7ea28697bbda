#pragma once
// The argument and reply records of one print job.
#include <cstdint>
#include <optional>
#include <string>

namespace lv::printing {

struct PrintHtmlRequest {
  std::string printer_id;
  std::string html;
  std::optional<std::string> text;         // the plain-text receipt, with ESC/POS markers
  std::optional<std::uint16_t> width_mm;   // paper width; 80 when absent
  std::string job_name;
};

struct PrintHtmlResponse {
  bool ok = false;
  std::optional<std::string> error_message;
  std::optional<std::string> native_job_id;
  // The spooler's own number of a handed-over raw receipt (CUPS job id, Windows job id); none for
  // the preview, a document handed to a program, or a job that failed.
  std::optional<std::int64_t> job_id;
  // How many characters of a receipt the printer's character set could not hold and that were
  // sent as "?"; none when no set was chosen or no receipt was sent.
  std::optional<std::uint64_t> replaced_characters;
};

}  // namespace lv::printing
