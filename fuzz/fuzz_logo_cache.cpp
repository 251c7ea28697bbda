// The logo cache's readers of outside text: a cache file as found on disk, and the caching headers
// of a server's answer. A file is taken only when writing its entry again reads back the same; the
// freshness arithmetic stays within its bounds whatever the headers say.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "logo/http_freshness.hpp"
#include "logo/logo_cache_entry.hpp"

namespace {

using namespace lv::logo;
using std::chrono::seconds;

bool same(const LogoCacheEntry& a, const LogoCacheEntry& b) {
  return a.url == b.url && a.raster == b.raster && a.response.headers == b.response.headers &&
         a.response.request_time == b.response.request_time && a.response.response_time == b.response.response_time;
}

// Written and read again: the same entry, or not written at all.
void check_round_trip(const LogoCacheEntry& entry) {
  const auto text = entry_file_text(entry);
  if (!text) return;
  const auto read = read_entry_file(*text);
  LV_FUZZ_CHECK(read.has_value() && same(*read, entry));
}

// The input's lines as the seven caching headers.
CacheHeaders headers_of(std::string_view bytes) {
  CacheHeaders headers;
  std::string* fields[] = {&headers.cache_control, &headers.expires, &headers.date,        &headers.age,
                           &headers.etag,          &headers.last_modified, &headers.vary};
  for (std::string* field : fields) {
    const auto end = bytes.find('\n');
    *field = bytes.substr(0, end);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return headers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (const auto entry = read_entry_file(bytes)) {
    LV_FUZZ_CHECK(is_logo_raster_text(entry->raster));
    check_round_trip(*entry);
  }

  const SystemTime received = std::chrono::sys_days(std::chrono::year(2025) / 6 / 1);
  const CachedResponse response{headers_of(bytes), received - seconds(1), received};
  const seconds lifetime = freshness_lifetime(response);
  LV_FUZZ_CHECK(lifetime >= seconds(0));
  const auto age = current_age(response, received + seconds(10));
  LV_FUZZ_CHECK(age >= seconds(10));
  const CacheControl control = parse_cache_control(response.headers.cache_control);
  if (is_fresh(response, received)) LV_FUZZ_CHECK(!control.no_cache && lifetime > seconds(0));
  if (control.no_store) LV_FUZZ_CHECK(!may_store(response.headers));
  const CachedResponse renewed = freshened(response, response);
  LV_FUZZ_CHECK(renewed.headers == response.headers);

  check_round_trip({"http://shop.example/logo.png", "1d4c1a011d76300002000300ff00aaa0fff01d4c00000a", response});
  return 0;
}
