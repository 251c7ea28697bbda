#pragma once
// What a technician sets for one printer, and the settings file that keeps it for every printer.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/reply.hpp"
#include "printing/receipt_charset.hpp"

namespace lv::printing {

// The route a printer's jobs take: decided by its name (automatic), or fixed by the technician.
enum class RouteChoice { automatic, receipt, document, virtual_document };

// "automatic", "receipt", "document", "virtual_document".
std::string_view route_choice_name(RouteChoice route);
std::optional<RouteChoice> route_choice_named(std::string_view name);

inline constexpr std::uint16_t default_paper_width_mm = 80;

struct PrinterSettings {
  RouteChoice route = RouteChoice::automatic;
  std::uint16_t width_mm = default_paper_width_mm;  // 58 or 80
  ReceiptCharset charset;

  bool operator==(const PrinterSettings&) const = default;
};

// The settings of each printer that has other than the defaults, by printer id.
using PrinterSettingsMap = std::map<std::string, PrinterSettings, std::less<>>;

// One printer's settings as an object: "route", "width_mm", "charset" and "table_number" (the
// ESC t number of a code page, null for the other sets).
Json to_json(const PrinterSettings& settings);

// Reads such an object strictly: every key present and none other, each value one of its
// allowed ones (a table number only with a code page, a whole number from 0 to 255).
Result<PrinterSettings> printer_settings_from_json(const Json& value);

// The settings file: {"version":1,"printers":{"<printer id>":{...}}}, at most max_printers
// printers, each id non-empty, at most max_printer_id_bytes long and without control characters.
// Anything else in it is refused whole, with the reason.
inline constexpr std::size_t max_settings_file_bytes = 1024 * 1024;
inline constexpr std::size_t max_printers = 1000;
inline constexpr std::size_t max_printer_id_bytes = 1024;

Result<PrinterSettingsMap> parse_settings_file(std::string_view text);
std::string settings_file_text(const PrinterSettingsMap& printers);

// Whether an id may be kept in a settings file; the reason when not.
Result<void> check_printer_id(std::string_view printer_id);

}  // namespace lv::printing
