/*
 * Writes the bridge's records as JSON and decodes a print request from it. Decoding goes through
 * one helper for each kind of field; a helper returns the value or an error that names the key,
 * and the first error ends the decoding. Nothing is kept between calls, and a decoded request owns
 * its strings.
 */
#include "bridge/records.hpp"

#include <limits>

#include "base/json_input.hpp"

namespace lv::bridge {

namespace {

std::string type_name(const Json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "boolean";
  if (v.is_number()) return "number";
  if (v.is_string()) return "string";
  if (v.is_array()) return "array";
  return "object";
}

Result<std::string> required_string(const Json& object, const char* key) {
  // The caller has already made sure that this is an object. An empty string passes: only presence
  // and type are tested.
  const auto it = object.find(key);
  if (it == object.end()) return fail(std::string("missing field `") + key + "`");
  if (!it->is_string()) return fail("invalid type: " + type_name(*it) + ", expected a string for `" + key + "`");
  return it->get<std::string>();
}

// The outer Result tells right from wrong, the inner optional present from absent. A missing key
// and null both give an empty optional, while "" stays a present, empty text.
Result<std::optional<std::string>> optional_string(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return fail("invalid type: " + type_name(*it) + ", expected a string or null for `" + key + "`");
  return std::optional<std::string>(it->get<std::string>());
}

Result<std::optional<std::uint16_t>> optional_width(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::uint16_t>{};
  // The parser keeps a number written with a fraction or an exponent as a float, so only
  // plain integers reach these cases; "-0" is such an integer, read as a signed zero.
  if (it->is_number_integer()) {
    // Unsigned and signed integers are stored apart and have to be compared as what they are.
    // 65536 is unsigned and fails the upper bound; -1 is signed and fails the test against zero,
    // where reading it as unsigned would wrap to a huge number. Past this test the value fits, so
    // the narrowing cast below loses nothing.
    const bool in_range = it->is_number_unsigned()
                              ? it->get<std::uint64_t>() <= std::numeric_limits<std::uint16_t>::max()
                              : it->get<std::int64_t>() >= 0 && it->get<std::int64_t>() <= std::numeric_limits<std::uint16_t>::max();
    if (in_range) return std::optional(static_cast<std::uint16_t>(it->get<std::uint64_t>()));
  }
  // Integers out of range, floats such as 80.0 and values of other types all end here, with the
  // same message.
  return fail("invalid value: " + quote_json_prefix(*it) + ", expected an integer from 0 to 65535 or null for `" + key + "`");
}

// An absent optional value is written as null; the key itself is always there.
template <class T>
Json nullable(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Json to_json(const AppInfo& info) {
  Json j = Json::object();
  j["name"] = info.name;
  j["version"] = info.version;
  j["platform"] = info.platform;
  j["release_channel"] = info.release_channel;
  return j;
}

Json to_json(const printing::PrinterInfo& p) {
  Json j = Json::object();
  j["id"] = p.id;
  j["display_name"] = p.display_name;
  j["native_id"] = p.native_id;
  j["online"] = p.online;
  j["width_mm"] = nullable(p.width_mm);
  j["state"] = platform::printer_state_name(p.state);
  j["reasons"] = p.reasons;
  return j;
}

// lvctl's invoke looks for "ok" and "error_message" in a reply to choose its exit status, so a
// change to either key has to be made there too.
Json to_json(const printing::PrintHtmlResponse& r) {
  Json j = Json::object();
  j["ok"] = r.ok;
  j["error_message"] = nullable(r.error_message);
  j["native_job_id"] = nullable(r.native_job_id);
  j["job_id"] = nullable(r.job_id);
  // Only a receipt sent in a chosen character set has the count: without settings the reply is
  // exactly the four keys it always has.
  if (r.replaced_characters) j["replaced_characters"] = *r.replaced_characters;
  return j;
}

Json to_json(const printing::JobEvent& e) {
  Json j = Json::object();
  j["job_id"] = e.job_id;
  j["printer_id"] = e.printer_id;
  j["state"] = platform::job_state_name(e.state);
  j["reason"] = e.reason;
  j["message"] = e.message;
  return j;
}

// The fields are tested in the order printer_id, html, text, width_mm, job_name, and the first bad
// one is reported: {"html":1} is told that `printer_id` is missing, not that html has the wrong
// type.
Result<printing::PrintHtmlRequest> decode_print_request(const Json& value) {
  if (!value.is_object()) return fail("invalid type: " + type_name(value) + ", expected a PrintHtmlRequest object");
  printing::PrintHtmlRequest request;
  auto printer_id = required_string(value, "printer_id");
  if (!printer_id) return std::unexpected(printer_id.error());
  auto html = required_string(value, "html");
  if (!html) return std::unexpected(html.error());
  auto text = optional_string(value, "text");
  if (!text) return std::unexpected(text.error());
  auto width = optional_width(value, "width_mm");
  if (!width) return std::unexpected(width.error());
  auto job_name = required_string(value, "job_name");
  if (!job_name) return std::unexpected(job_name.error());
  // The strings are moved out of their Results, which spares a copy of the whole HTML; the Results
  // must not be read after this.
  return printing::PrintHtmlRequest{.printer_id = std::move(*printer_id),
                                    .html = std::move(*html),
                                    .text = std::move(*text),
                                    .width_mm = *width,
                                    .job_name = std::move(*job_name)};
}

}  // namespace lv::bridge
