/*
 * Takes one print job from request to reply. The preview file is written first, then the printer's
 * stored settings choose between opening that file, sending the plain text raw to the spooler, and
 * launching one of two print commands on the file. Each step that fails ends the job with a reply
 * that carries the cause, and the small builders at the top give success and failure the same
 * record.
 */
#include "printing/print_html.hpp"

#include <utility>

#include "base/text.hpp"
#include "printing/printer_class.hpp"
#include "printing/raw_receipt.hpp"
#include "printing/document_print.hpp"

namespace lv::printing {

namespace {

PrintHtmlResponse failure(std::string message) {
  return {.ok = false,
          .error_message = std::move(message),
          .native_job_id = std::nullopt,
          .job_id = std::nullopt,
          .replaced_characters = std::nullopt};
}

PrintHtmlResponse handoff_failed(std::string_view cause) { return failure("Print handoff failed: " + std::string(cause)); }

// The native id joins the prefix and the printer id, so a printer "Till 1" gives "lp:Till 1". It
// is the same for each job of that route and printer; the spooler's own number goes into job_id
// instead.
PrintHtmlResponse success(std::string_view job_prefix, std::string_view printer_id) {
  return {.ok = true,
          .error_message = std::nullopt,
          .native_job_id = std::string(job_prefix) + std::string(printer_id),
          .job_id = std::nullopt,
          .replaced_characters = std::nullopt};
}

// A launched process: a launch error or a non-zero exit fails the job.
PrintHtmlResponse from_launch(const Result<std::uint32_t>& outcome, std::string_view job_prefix,
                              std::string_view printer_id) {
  if (!outcome) return handoff_failed(outcome.error().text);
  // Here the process did run, so its status goes into the message instead of a launch error.
  if (*outcome != 0) return failure("Print command exited with status " + exit_status_text(*outcome));
  return success(job_prefix, printer_id);
}

Result<std::filesystem::path> write_print_preview(const PrintHtmlRequest& request, platform::Platform& platform) {
  auto file = print_preview_path(platform, request.job_name, request.width_mm);
  if (!file) return std::unexpected(std::move(file.error()));
  // The path is returned only after the write succeeded, so the routes that open or print the file
  // find this job's HTML in it.
  if (auto written = platform.write_file(*file, request.html); !written) return std::unexpected(std::move(written.error()));
  return file;
}

PrintHtmlResponse print_receipt(const PrintHtmlRequest& request, platform::Platform& platform,
                                const ReceiptCharset& charset) {
  // The HTML is no substitute for a missing text on this route. A text of blanks fails in the same
  // way, before a spooler is asked for.
  if (!request.text || text::is_blank(*request.text))
    return handoff_failed("Receipt printer requires a plain-text print payload.");
  const auto spooler = platform.spooler();
  auto submitted = submit_raw_receipt(*spooler, request.printer_id, request.job_name, *request.text, charset);
  if (!submitted) return handoff_failed(submitted.error().text);
  PrintHtmlResponse response = success("lp:", request.printer_id);
  // Asked of the same spooler object that took the receipt, and only once the submission has
  // succeeded.
  response.job_id = spooler->job_id();
  // When the text goes out as sent, no character set was chosen, so the count stays absent instead
  // of showing a 0 that would look like a checked result.
  if (charset.set != CharacterSet::as_sent) response.replaced_characters = *submitted;
  return response;
}

}  // namespace

std::string exit_status_text(std::uint32_t code) {
  if ((code & 0x8000'0000U) == 0) return "exit code: " + std::to_string(code);
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  // Each round takes the lowest four bits and puts their digit in front, so the highest digit ends
  // up first. Bit 31 is set here, which makes eight digits without padding.
  for (std::uint32_t rest = code; rest != 0; rest >>= 4) hex.insert(hex.begin(), digits[rest & 0xFU]);
  return "exit code: 0x" + hex;
}

PrintHtmlResponse print_html(const PrintHtmlRequest& request, platform::Platform& platform,
                             const PrinterSettingsStore& settings) {
  // Written first, whatever the route: a receipt job too needs a writable temporary folder.
  const auto preview = write_print_preview(request, platform);
  if (!preview) return failure("Could not create print preview: " + preview.error().text);

  // A settings file that cannot be read stops the job: guessing the route could send a document
  // printer raw bytes, or a receipt printer HTML source.
  const auto stored = settings.get(request.printer_id);
  if (!stored) return handoff_failed(stored.error().text);

  switch (classify_printer(request.printer_id, stored->settings.route)) {
    case PrinterClass::preview:
      return from_launch(open_print_preview(platform, *preview), "preview:", request.printer_id);
    case PrinterClass::receipt:
      return print_receipt(request, platform, stored->settings.charset);
    case PrinterClass::virtual_document:
      return from_launch(print_with_default_swap(platform, *preview, request.printer_id), "lp:", request.printer_id);
    case PrinterClass::standard:
      return from_launch(print_with_printto(platform, *preview, request.printer_id), "lp:", request.printer_id);
  }
  // Each class has a case above that returns. A new PrinterClass needs its own case, because
  // reaching this point is undefined behaviour.
  std::unreachable();
}

}  // namespace lv::printing
