#pragma once
// The printers a page may choose from: the installed ones with what the spooler knows of their
// state now, and the preview printer. On Linux the CUPS scheduler names and describes them in one
// request; on Windows PowerShell's Get-Printer names them and the spooler (EnumPrinters) tells
// their state.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace lv::printing {

struct PrinterInfo {
  std::string id;
  std::string display_name;
  std::string native_id;
  bool online = true;  // false when the spooler knows the printer cannot print now
  std::optional<std::uint16_t> width_mm;
  platform::PrinterState state = platform::PrinterState::ready;
  std::vector<std::string> reasons;  // the spooler's own reason words
};

struct PrinterListing {
  std::vector<PrinterInfo> printers;
  // Why the installed printers, or their state, could not be read; the list is then shorter, or
  // its states are unknown and shown as ready.
  std::optional<std::string> problem;
};

// Installed printers from the listing program's output: lossy UTF-8, one name a line, trimmed,
// blank lines and fax dropped, order and duplicates kept.
std::vector<PrinterInfo> parse_printer_listing(std::string_view output);

// The installed printers, then the preview printer; a listing that fails leaves only the latter.
PrinterListing list_printers(platform::Platform& platform);

}  // namespace lv::printing
