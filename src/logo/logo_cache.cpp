/*
 * Treats the folder itself as the cache's state: apart from the path, the bound and the clock
 * nothing is held in memory, so each lookup goes to the disk afresh. Storing runs from serialising
 * through replacing and stamping the file to eviction, which relies on those stamps. Reading
 * checks the content and its address before handing an entry out. Walks over the folder touch only
 * names shaped like an entry or its temporary file.
 */
#include "logo/logo_cache.hpp"

#include <algorithm>

#include "base/sha256.hpp"
#include "platform/files.hpp"

namespace lv::logo {

namespace {

constexpr std::string_view entry_suffix = ".logo";
constexpr std::size_t entry_name_length = 64 + entry_suffix.size();

// A replacement that was cut short leaves its temporary file; one this old belongs to no writer.
constexpr auto leftover_age = std::chrono::hours(1);

bool is_entry_name(std::string_view name) {
  return name.size() == entry_name_length && name.ends_with(entry_suffix) &&
         std::all_of(name.begin(), name.begin() + 64, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The length is tested first: taking substr past the end of a shorter name would throw.
bool is_leftover_name(std::string_view name) {
  return name.size() == entry_name_length + platform::temp_suffix_length &&
         is_entry_name(name.substr(0, entry_name_length)) && name.substr(entry_name_length).starts_with(".tmp-");
}

}  // namespace

LogoCache::LogoCache(std::filesystem::path folder, std::uint64_t max_bytes, Clock clock)
    : folder_(std::move(folder)), max_bytes_(max_bytes), clock_(std::move(clock)) {}

std::string LogoCache::file_name(std::string_view url) { return sha256_hex(url) + std::string(entry_suffix); }

std::optional<LogoCacheEntry> LogoCache::find(std::string_view url) const {
  const std::string name = file_name(url);
  const auto text = platform::read_file_below(folder_, name, max_entry_file_bytes);
  // A read that succeeds with no text leaves the folder alone; a failed read goes on with no entry
  // and ends in the removal below.
  if (text && !*text) return std::nullopt;
  std::optional<LogoCacheEntry> entry;
  if (text) entry = read_entry_file(**text);
  // The digest covers the content, not the file name, so an intact entry lying under another
  // address's name is caught only here.
  if (entry && entry->url == url) return entry;
  static_cast<void>(platform::remove_file_below(folder_, name));
  return std::nullopt;
}

void LogoCache::mark_used(std::string_view url) const {
  static_cast<void>(platform::set_modified_below(folder_, file_name(url), now()));
}

void LogoCache::store(const LogoCacheEntry& entry) const {
  const auto text = entry_file_text(entry);
  if (!text) return;
  const std::string name = file_name(entry.url);
  // Not flushed to the disk: a file a crash damages is found out when read, and costs a download.
  if (!platform::replace_file_below(folder_, name, *text, platform::Readers::owner, platform::Flush::no)) return;
  // Stamped from the cache's own clock, and before evict, which orders the entries by these times.
  static_cast<void>(platform::set_modified_below(folder_, name, now()));
  evict(name);
}

void LogoCache::remove(std::string_view url) const {
  static_cast<void>(platform::remove_file_below(folder_, file_name(url)));
}

// Adds up the entries and removes the oldest until the total fits: with a bound of 100 and sizes
// 50, 40 and 30, oldest first, removing the 50 leaves 70 and the loop stops. The entry named by
// kept is passed over, even when it alone exceeds the bound.
void LogoCache::evict(const std::string& kept) const {
  auto files = platform::list_files_below(folder_, {});
  if (!files) return;
  std::vector<platform::FileEntry> entries;
  std::uint64_t total = 0;
  for (auto& file : *files) {
    if (is_leftover_name(file.name) && now() - file.modified > leftover_age) {
      static_cast<void>(platform::remove_file_below(folder_, file.name));
    } else if (is_entry_name(file.name)) {
      total += file.size;
      entries.push_back(std::move(file));
    }
  }
  std::ranges::sort(entries, {}, &platform::FileEntry::modified);
  for (const auto& file : entries) {
    if (total <= max_bytes_) break;
    if (file.name == kept) continue;
    // A file that could not be removed still counts towards the total, so the loop moves on to the
    // next oldest.
    if (platform::remove_file_below(folder_, file.name)) total -= file.size;
  }
}

Result<std::vector<ListedLogo>> LogoCache::list() const {
  auto files = platform::list_files_below(folder_, {});
  if (!files) return std::unexpected(std::move(files.error()));
  std::vector<ListedLogo> listed;
  for (const auto& file : *files) {
    if (!is_entry_name(file.name)) continue;
    const auto text = platform::read_file_below(folder_, file.name, max_entry_file_bytes);
    if (!text || !*text) continue;
    auto entry = read_entry_file(**text);
    if (!entry || file_name(entry->url) != file.name) continue;
    listed.push_back({std::move(*entry), file.size, file.modified});
  }
  std::ranges::sort(listed, std::ranges::greater{}, &ListedLogo::last_used);
  return listed;
}

Result<std::size_t> LogoCache::clear() const {
  auto files = platform::list_files_below(folder_, {});
  if (!files) return std::unexpected(std::move(files.error()));
  std::size_t removed = 0;
  for (const auto& file : *files) {
    // Temporary files go whatever their age, but only entries are counted. The first failure ends
    // the call with the earlier files already gone.
    if (!is_entry_name(file.name) && !is_leftover_name(file.name)) continue;
    auto gone = platform::remove_file_below(folder_, file.name);
    if (!gone) return std::unexpected(std::move(gone.error()));
    if (is_entry_name(file.name)) ++removed;
  }
  return removed;
}

}  // namespace lv::logo
