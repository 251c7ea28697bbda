#pragma once
// The printers a page may choose from: the installed ones, as the system's listing program names
// them (lpstat -e on Linux, PowerShell's Get-Printer on Windows), and the preview printer.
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
  bool online = true;
  std::optional<std::uint16_t> width_mm;
};

// Installed printers from the listing program's output: lossy UTF-8, one name a line, trimmed,
// blank lines and fax dropped, order and duplicates kept.
std::vector<PrinterInfo> parse_printer_listing(std::string_view output);

// The installed printers, then the preview printer; a listing that fails leaves only the latter.
std::vector<PrinterInfo> list_printers(platform::Platform& platform);

}  // namespace lv::printing
