#include "base/json_input.hpp"

#include "base/text.hpp"

namespace lv {

namespace {

constexpr std::size_t quote_limit = 48;

// The longest prefix of at most `limit` bytes that ends on a UTF-8 sequence boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + text::decode_one(text.substr(end)).length;
    if (next > limit) break;
    end = next;
  }
  return text.substr(0, end);
}

std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Writes the value's compact text until `out` holds more than the quotation can show; the walk
// stops there, so a value's size or depth never matters.
void write_prefix(const Json& value, std::string& out) {
  if (out.size() > quote_limit) return;
  if (value.is_string()) {
    out += compact(Json(std::string(utf8_prefix(value.get_ref<const std::string&>(), quote_limit + 1))));
  } else if (value.is_array() || value.is_object()) {
    out += value.is_array() ? '[' : '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end() && out.size() <= quote_limit; ++it) {
      if (!first) out += ',';
      first = false;
      if (value.is_object()) out += compact(Json(std::string(utf8_prefix(it.key(), quote_limit + 1)))) + ':';
      write_prefix(*it, out);
    }
    out += value.is_array() ? ']' : '}';
  } else {
    out += compact(value);
  }
}

}  // namespace

bool nests_within(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

Result<Json> parse_json(std::string_view text, std::size_t max_depth) {
  if (!nests_within(text, max_depth))
    return fail("JSON nested deeper than " + std::to_string(max_depth) + " levels is refused");
  // The parser takes a NUL byte for the end of the text and would ignore whatever follows it. No
  // JSON text holds one (a string escapes it), so a text with one is refused whole.
  if (text.find('\0') != std::string_view::npos) return fail("not valid JSON");
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail("not valid JSON");
  return value;
}

std::string quote_prefix(std::string_view text) {
  const std::string_view shown = utf8_prefix(text, quote_limit);
  return shown.size() == text.size() ? std::string(text) : std::string(shown) + "...";
}

std::string quote_json_prefix(const Json& value) {
  std::string out;
  write_prefix(value, out);
  return quote_prefix(out);
}

}  // namespace lv
