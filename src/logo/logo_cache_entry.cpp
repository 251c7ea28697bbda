/*
 * Converts a cache entry to the text of its file and back: 64 hexadecimal digits of SHA-256, a
 * line feed, then the JSON they were computed from. Reading verifies the digest before it parses,
 * then checks the type and range of each field, and one failure rejects the whole entry. The table
 * of header fields drives both directions, so a name added to it is written from then on and also
 * required, which makes files written before unreadable.
 */
#include "logo/logo_cache_entry.hpp"

#include <cstdint>
#include <vector>

#include "base/json_input.hpp"
#include "base/sha256.hpp"

namespace lv::logo {

namespace {

using Milliseconds = std::chrono::milliseconds;

std::int64_t to_milliseconds(SystemTime time) {
  return std::chrono::duration_cast<Milliseconds>(time.time_since_epoch()).count();
}

// The count must be bounded beforehand, as time_at does: its largest, 7258118400000, is about
// 7.26e18 nanoseconds, under the 9.22e18 a signed 64-bit count holds.
SystemTime from_milliseconds(std::int64_t count) {
  return SystemTime(std::chrono::duration_cast<SystemTime::duration>(Milliseconds(count)));
}

// The header fields by their names in the file.
struct HeaderField {
  const char* name;
  // A pointer to member lets the same table read a field when writing the file and set it when
  // reading one.
  std::string CacheHeaders::* field;
};
constexpr HeaderField header_fields[] = {
    {"cache_control", &CacheHeaders::cache_control}, {"expires", &CacheHeaders::expires},
    {"date", &CacheHeaders::date},                   {"age", &CacheHeaders::age},
    {"etag", &CacheHeaders::etag},                   {"last_modified", &CacheHeaders::last_modified},
    {"vary", &CacheHeaders::vary}};

// Upper-case digits give -1 as well, so a raster has just one accepted spelling.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A value that goes back into a request must be one header line.
bool is_header_value(const std::string& value) {
  for (const char c : value) {
    // Where char is signed, bytes from 0x80 up would be negative and fall under 0x20 without this
    // cast.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) return false;
  }
  return true;
}

// The pointer refers into the object, which must outlive it; a missing key and a value of another
// type both give null.
const std::string* string_at(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// A time in milliseconds since 1970, up to the year 2200 (the system clock counts nanoseconds in
// 64 bits, which end in 2262).
std::optional<SystemTime> time_at(const Json& object, const char* key) {
  constexpr std::int64_t year_2200 = 7258118400000;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  const auto count = it->get<std::int64_t>();
  if (count < 0 || count > year_2200) return std::nullopt;
  return from_milliseconds(count);
}

}  // namespace

// The 17 bytes besides the dots are 12 before them and 5 after. The first length test makes the
// fixed header readable; the exact size test must come before the trailer is indexed. With 32
// bytes a row and 128 rows the size is 17 + 4096 = 4113, the trailer starts at 4108 and its last
// byte is 4112.
bool is_logo_raster_text(std::string_view text) {
  if (text.size() % 2 != 0 || text.size() < 2 * 17) return false;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  const auto word = [&](std::size_t at) { return static_cast<unsigned>(bytes[at] | (bytes[at + 1] << 8)); };
  // The margin is (576 - width) / 2 as logo_raster.cpp writes it: 160 for a width of 256, 287 for
  // a width of 1 or 2.
  const unsigned margin = word(2), row_bytes = word(8), rows = word(10);
  if (bytes[0] != 0x1d || bytes[1] != 0x4c || margin < 160 || margin > 287) return false;
  if (bytes[4] != 0x1d || bytes[5] != 0x76 || bytes[6] != 0x30 || bytes[7] != 0x00) return false;
  if (row_bytes < 1 || row_bytes > 32 || rows < 1 || rows > 128 || bytes.size() != 17 + row_bytes * rows) return false;
  const std::size_t end = 12 + row_bytes * rows;
  return bytes[end] == 0x1d && bytes[end + 1] == 0x4c && bytes[end + 2] == 0 && bytes[end + 3] == 0 &&
         bytes[end + 4] == 0x0a;
}

std::optional<std::string> entry_file_text(const LogoCacheEntry& entry) {
  for (const auto& [name, field] : header_fields)
    if (!is_header_value(entry.response.headers.*field)) return std::nullopt;
  Json object = {{"url", entry.url},
                 {"raster", entry.raster},
                 {"request_time", to_milliseconds(entry.response.request_time)},
                 {"response_time", to_milliseconds(entry.response.response_time)}};
  for (const auto& [name, field] : header_fields) object[name] = entry.response.headers.*field;
  // Header values are bytes from the network: anything that is not UTF-8 is not kept.
  std::string json;
  try {
    json = object.dump();
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  std::string text = sha256_hex(json) + "\n" + json;
  // The limit includes the 65 bytes ahead of the JSON and is the same one the cache passes when it
  // reads.
  if (text.size() > max_entry_file_bytes) return std::nullopt;
  return text;
}

std::optional<LogoCacheEntry> read_entry_file(std::string_view text) {
  const auto newline = text.find('\n');
  // A text without a line feed gives npos, which fails this test too, so both substr calls below
  // stay in range.
  if (newline != 64) return std::nullopt;
  const std::string_view json = text.substr(newline + 1);
  if (sha256_hex(json) != text.substr(0, 64)) return std::nullopt;
  auto parsed = parse_json(json, 2);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const std::string* stored_url = string_at(*parsed, "url");
  const std::string* raster = string_at(*parsed, "raster");
  const auto request_time = time_at(*parsed, "request_time");
  const auto response_time = time_at(*parsed, "response_time");
  if (stored_url == nullptr || raster == nullptr || !is_logo_raster_text(*raster) || !request_time || !response_time)
    return std::nullopt;
  LogoCacheEntry entry{*stored_url, *raster, {{}, *request_time, *response_time}};
  for (const auto& [name, field] : header_fields) {
    const std::string* value = string_at(*parsed, name);
    // The writer stores empty headers as empty strings, so a missing key marks a file it did not
    // write in this form.
    if (value == nullptr || !is_header_value(*value)) return std::nullopt;
    entry.response.headers.*field = *value;
  }
  return entry;
}

}  // namespace lv::logo
