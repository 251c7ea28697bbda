#pragma once
// One kept logo as it lies on disk: the address, the logo raster text and the response it came
// from, as JSON under a digest of itself, so that a file that was cut short, changed or written
// for another address is never taken for a logo.
#include <optional>
#include <string>
#include <string_view>

#include "logo/http_freshness.hpp"

namespace lv::logo {

struct LogoCacheEntry {
  std::string url;     // normalised
  std::string raster;  // the logo raster text
  CachedResponse response;
};

// An entry's file is never larger than this; a larger one is not read.
inline constexpr std::size_t max_entry_file_bytes = 64 * 1024;

// The file's text; nothing when the entry would not fit in a file (headers far too long) or a
// header is not one line of text.
std::optional<std::string> entry_file_text(const LogoCacheEntry& entry);

// The entry, when the text is a whole, unchanged entry file whose raster is a well-formed logo
// raster. (Which address the file belongs to is the caller's to check.)
std::optional<LogoCacheEntry> read_entry_file(std::string_view text);

// Well-formed logo raster text: lower-case hexadecimal, the margin, the raster header, as many dot
// bytes as it declares, and the margin reset with the line feed.
bool is_logo_raster_text(std::string_view text);

}  // namespace lv::logo
