/*
 * Builds the list of printers in one of two ways, depending on the operating system, and appends
 * the preview printer in both cases. Errors do not end the listing: they go into `problem`, beside
 * whatever could still be read. Installed names pass one shared filter that trims them and drops
 * the unwanted ones. A printer starts out ready and online, and a matching answer from the spooler
 * then overwrites its state.
 */
#include "printing/printer_list.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "printing/printer_class.hpp"

namespace lv::printing {

namespace {

constexpr std::uint16_t listed_width_mm = 80;

// One name fills all three fields, so the id that a job or a settings entry refers to is the
// trimmed name itself.
PrinterInfo installed_printer(std::string name) {
  return {.id = name, .display_name = name, .native_id = name, .online = true, .width_mm = listed_width_mm};
}

PrinterInfo preview_printer() {
  return {.id = std::string(preview_printer_id),
          .display_name = "Preview PDF",
          .native_id = std::string(preview_printer_id),
          .online = true,
          .width_mm = listed_width_mm};
}

// A listed name as the page sees it: trimmed; nothing for a blank name or the fax.
std::optional<std::string> listed_name(std::string_view line) {
  const std::string_view name = text::trim_white_space(line);
  // Only a name that is "fax" as a whole is dropped, in upper or lower case: " Fax " goes, "Office
  // Fax" stays.
  if (name.empty() || text::ascii_lower(name) == "fax") return std::nullopt;
  return std::string(name);
}

void set_state(PrinterInfo& printer, const platform::InstalledPrinter& native) {
  printer.state = native.state;
  // Derived from the state, so that the two cannot disagree: each state other than ready shows the
  // printer as offline.
  printer.online = native.state == platform::PrinterState::ready;
  printer.reasons = native.reasons;
}

// CUPS names its queues and tells their state in the same answer.
PrinterListing spooler_listing(platform::Platform& platform) {
  PrinterListing listing;
  auto installed = platform.installed_printers();
  if (!installed) {
    listing.problem = installed.error().text;
    return listing;
  }
  for (const platform::InstalledPrinter& native : *installed) {
    // The decoded text may be a temporary that ends with this statement. That does no harm,
    // because listed_name returns a string of its own and not a view.
    auto name = listed_name(text::decode_utf8_lossy(native.name));
    if (!name) continue;
    listing.printers.push_back(installed_printer(std::move(*name)));
    set_state(listing.printers.back(), native);
  }
  return listing;
}

// Get-Printer names the printers (the names pages have always been given); the spooler itself
// tells each one's state.
PrinterListing powershell_listing(platform::Platform& platform) {
  PrinterListing listing;
  // The output is read as one name a line. -NoProfile keeps a user's profile script from adding
  // lines of its own, and -ExpandProperty prints the bare names without a table heading.
  const auto outcome = platform.run_process({.program = "powershell",
                                             .args = {"-NoProfile", "-WindowStyle", "Hidden", "-Command",
                                                      "Get-Printer | Select-Object -ExpandProperty Name"},
                                             .capture_output = true});
  if (!outcome) {
    listing.problem = "Get-Printer could not start: " + outcome.error().text;
    return listing;
  }
  if (outcome->exit_code != 0) {
    listing.problem = "Get-Printer failed with " + std::to_string(outcome->exit_code);
    return listing;
  }
  listing.printers = parse_printer_listing(outcome->out);
  // The names are already in the listing at this point. If the state cannot be read, only
  // `problem` is added and the printers stay in the list as ready.
  const auto native = platform.installed_printers();
  if (!native) {
    listing.problem = "The printers' state could not be read: " + native.error().text;
    return listing;
  }
  for (PrinterInfo& printer : listing.printers) {
    // The names are compared exactly, upper and lower case included. A printer the spooler does
    // not name keeps its ready state.
    const auto it = std::ranges::find(*native, printer.native_id, &platform::InstalledPrinter::name);
    if (it != native->end()) set_state(printer, *it);
  }
  return listing;
}

}  // namespace

std::vector<PrinterInfo> parse_printer_listing(std::string_view output) {
  // Kept in a variable of its own because `rest` and `line` are views into it for the whole loop.
  const std::string decoded = text::decode_utf8_lossy(output);
  std::string_view rest = decoded;
  std::vector<PrinterInfo> printers;
  while (!rest.empty()) {
    // A last line without a line feed is read too: find then gives npos, substr takes all that is
    // left, and `rest` becomes empty, which ends the loop. "Epson\r\n\r\nFax\r\nLaser" gives Epson
    // and Laser.
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto name = listed_name(line)) printers.push_back(installed_printer(std::move(*name)));
  }
  return printers;
}

PrinterListing list_printers(platform::Platform& platform) {
  PrinterListing listing =
      platform.os() == platform::Os::windows ? powershell_listing(platform) : spooler_listing(platform);
  listing.printers.push_back(preview_printer());
  return listing;
}

}  // namespace lv::printing
