#include "printing/printer_list.hpp"

#include "base/text.hpp"
#include "printing/printer_class.hpp"

namespace lv::printing {

namespace {

constexpr std::uint16_t listed_width_mm = 80;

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

// The program that prints one installed printer name a line on this system.
platform::ProcessRequest printer_listing_command(platform::Os os) {
  if (os == platform::Os::windows)
    return {.program = "powershell",
            .args = {"-NoProfile", "-WindowStyle", "Hidden", "-Command",
                     "Get-Printer | Select-Object -ExpandProperty Name"},
            .capture_output = true};
  return {.program = "lpstat", .args = {"-e"}, .capture_output = true};
}

}  // namespace

std::vector<PrinterInfo> parse_printer_listing(std::string_view output) {
  const std::string decoded = text::decode_utf8_lossy(output);
  std::string_view rest = decoded;
  std::vector<PrinterInfo> printers;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view name = text::trim_white_space(line);
    if (name.empty() || text::ascii_lower(name) == "fax") continue;
    printers.push_back(installed_printer(std::string(name)));
  }
  return printers;
}

std::vector<PrinterInfo> list_printers(platform::Platform& platform) {
  std::vector<PrinterInfo> printers;
  const auto outcome = platform.run_process(printer_listing_command(platform.os()));
  // A listing that cannot start or fails says nothing to the caller: the list is just shorter.
  if (outcome && outcome->exit_code == 0) printers = parse_printer_listing(outcome->out);
  printers.push_back(preview_printer());
  return printers;
}

}  // namespace lv::printing
