/*
 * Turns printer settings into JSON and back, and checks them strictly when reading. A settings
 * file is tested from the outside in: its size, its nesting, the top-level keys and version, then
 * each printer's id and settings. The first fault ends the reading with an error that says what is
 * wrong, so a caller gets the complete map or none of it. Reading and writing share the route
 * names and the version number.
 */
#include "printing/printer_settings.hpp"

#include <algorithm>
#include <array>

#include "base/json_input.hpp"
#include "base/text.hpp"

namespace lv::printing {

namespace {

constexpr std::array<std::pair<RouteChoice, std::string_view>, 4> route_names{{
    {RouteChoice::automatic, "automatic"},
    {RouteChoice::receipt, "receipt"},
    {RouteChoice::document, "document"},
    {RouteChoice::virtual_document, "virtual_document"},
}};

// Reading demands each of these keys and refuses others. A new setting therefore needs an entry
// here and a line in to_json, and files written without it are then refused as incomplete.
constexpr std::array<std::string_view, 4> setting_keys{"route", "width_mm", "charset", "table_number"};
constexpr int file_version = 1;

std::string quoted(const Json& value) { return quote_json_prefix(value); }

// The key must be present, as `at` throws otherwise. The view returned points into the object's
// own string, so it must not outlive the object.
Result<std::string_view> string_value(const Json& object, const char* key) {
  const Json& value = object.at(key);
  if (!value.is_string()) return fail(std::string("`") + key + "` must be a string, not " + quoted(value));
  return std::string_view(value.get_ref<const std::string&>());
}

// A whole JSON number (no fraction, no exponent) within the bounds.
// (The parser reads a number without a sign as unsigned; a value built in code may be signed.)
std::optional<std::uint64_t> whole_number(const Json& value, std::uint64_t max) {
  // 80 passes, while 80.0 and 8e1 are held as floating-point numbers and are refused, although
  // their value is whole.
  if (!value.is_number_integer()) return std::nullopt;
  // Tested before the conversion, because -1 read as unsigned would become 18446744073709551615.
  if (!value.is_number_unsigned() && value.get<std::int64_t>() < 0) return std::nullopt;
  const auto n = value.get<std::uint64_t>();
  if (n > max) return std::nullopt;
  return n;
}

}  // namespace

std::string_view route_choice_name(RouteChoice route) {
  // The result is used without a test for the end, so each RouteChoice must have its row in
  // route_names.
  return std::ranges::find(route_names, route, &std::pair<RouteChoice, std::string_view>::first)->second;
}

std::optional<RouteChoice> route_choice_named(std::string_view name) {
  const auto it = std::ranges::find(route_names, name, &std::pair<RouteChoice, std::string_view>::second);
  if (it == route_names.end()) return std::nullopt;
  return it->first;
}

Json to_json(const PrinterSettings& settings) {
  Json j = Json::object();
  j["route"] = route_choice_name(settings.route);
  j["width_mm"] = settings.width_mm;
  j["charset"] = character_set_name(settings.charset.set);
  // The number counts only for a set with a code page. For the others null is written, since
  // reading accepts nothing else there; a number still held in the settings is thereby left out.
  j["table_number"] = code_page_of(settings.charset.set) ? Json(settings.charset.table_number) : Json(nullptr);
  return j;
}

Result<PrinterSettings> printer_settings_from_json(const Json& value) {
  if (!value.is_object()) return fail("a printer's settings must be an object, not " + quoted(value));
  // Unknown keys are looked for before missing ones, so a misspelt key is reported by the name it
  // was given: "widht" is called unknown, instead of `width_mm` being called missing.
  for (const auto& [key, _] : value.items())
    if (std::ranges::find(setting_keys, key) == setting_keys.end()) return fail("unknown setting `" + quote_prefix(key) + "`");
  // After this loop all the keys are known to exist, and the lookups with `at` below rely on that.
  for (std::string_view key : setting_keys)
    if (!value.contains(key)) return fail("the setting `" + std::string(key) + "` is missing");

  PrinterSettings settings;
  auto route = string_value(value, "route");
  if (!route) return std::unexpected(route.error());
  const auto route_choice = route_choice_named(*route);
  if (!route_choice)
    return fail("`route` must be \"automatic\", \"receipt\", \"document\" or \"virtual_document\", not " +
                quoted(value.at("route")));
  settings.route = *route_choice;

  const auto width = whole_number(value.at("width_mm"), 0xFFFF);
  // An empty result covers a wrong type, a fraction, a negative and a too large number alike, so
  // one message serves them all. The comparison with 58 and 80 also makes the cast below lossless.
  if (!width || (*width != 58 && *width != 80)) return fail("`width_mm` must be 58 or 80, not " + quoted(value.at("width_mm")));
  settings.width_mm = static_cast<std::uint16_t>(*width);

  auto charset = string_value(value, "charset");
  if (!charset) return std::unexpected(charset.error());
  const auto set = character_set_named(*charset);
  if (!set)
    return fail("`charset` must be one of as-sent, cp437, cp850, cp852, cp858, cp866, cp1252, utf-8, not " +
                quoted(value.at("charset")));
  settings.charset.set = *set;

  const Json& number = value.at("table_number");
  // Which numbers are allowed depends on the character set read just before. With a code page, 0
  // to 255 passes, which fits std::uint8_t, and 256 or null fails; without one, null is the only
  // value accepted.
  if (code_page_of(*set)) {
    const auto n = whole_number(number, 255);
    if (!n) return fail("`table_number` must be a whole number from 0 to 255 for a code page, not " + quoted(number));
    settings.charset.table_number = static_cast<std::uint8_t>(*n);
  } else if (!number.is_null()) {
    return fail("`table_number` must be null for " + std::string(*charset));
  }
  return settings;
}

Result<void> check_printer_id(std::string_view id) {
  if (id.empty()) return fail("a printer id must not be empty");
  if (id.size() > max_printer_id_bytes)
    return fail("a printer id must be at most " + std::to_string(max_printer_id_bytes) + " bytes long");
  if (!text::is_valid_utf8(id)) return fail("a printer id must be UTF-8 text");
  // The cast is needed where char is signed: bytes from 0x80 up would be negative there, and the
  // two bytes of "ü" would count as control characters.
  if (std::ranges::any_of(id, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return fail("a printer id must not hold control characters");
  return {};
}

Result<PrinterSettingsMap> parse_settings_file(std::string_view text) {
  // Tested before parsing, so an oversized text is refused without the cost of reading it.
  if (text.size() > max_settings_file_bytes)
    return fail("the file is larger than " + std::to_string(max_settings_file_bytes) + " bytes");
  // Printer ids are keys and settings flat values: nothing needs more than three levels.
  auto parsed = parse_json(text, 3);
  // The root object, `printers` and one printer's settings make up the three levels.
  if (!parsed) return fail("it is not JSON within three levels: " + parsed.error().text);
  const Json& root = *parsed;
  if (!root.is_object()) return fail("it must hold one JSON object");
  for (const auto& [key, _] : root.items())
    if (key != "version" && key != "printers") return fail("unknown key `" + quote_prefix(key) + "`");
  // The version is compared as an optional: the text "1" or the number 1.0 gives an empty one,
  // which differs from the expected value and is refused like a wrong number.
  if (!root.contains("version") || whole_number(root.at("version"), 0xFFFF) != std::optional<std::uint64_t>(file_version))
    return fail("its `version` must be " + std::to_string(file_version));
  if (!root.contains("printers") || !root.at("printers").is_object()) return fail("its `printers` must be an object");
  const Json& printers = root.at("printers");
  // Counted before the loop, so a file with too many printers is refused before a single entry is
  // checked.
  if (printers.size() > max_printers) return fail("it names more than " + std::to_string(max_printers) + " printers");

  PrinterSettingsMap map;
  for (const auto& [id, value] : printers.items()) {
    // One bad entry fails the whole file, and the message names its printer, so that no printer's
    // settings are dropped unnoticed.
    if (auto valid = check_printer_id(id); !valid) return fail("printer `" + quote_prefix(id) + "`: " + valid.error().text);
    auto settings = printer_settings_from_json(value);
    if (!settings) return fail("printer `" + quote_prefix(id) + "`: " + settings.error().text);
    map.emplace(id, *settings);
  }
  return map;
}

std::string settings_file_text(const PrinterSettingsMap& printers) {
  Json root = Json::object();
  root["version"] = file_version;
  // Set even when there are no printers, because the reader insists on an object under this key.
  root["printers"] = Json::object();
  for (const auto& [id, settings] : printers) root["printers"][id] = to_json(settings);
  // dump throws on text that is not valid UTF-8, so the ids should have passed check_printer_id
  // before they reach this function.
  return root.dump(2) + "\n";
}

}  // namespace lv::printing
