#pragma once
// The logo cache: logo rasters by address in one folder of the application's data folder, each
// entry in a file named by the SHA-256 of its address (an address never forms a path), written
// whole and renamed into place, bounded in total size with the least recently used out (a file's
// modification time is when it was last used). The app and lvctl may use one folder at the same
// time: every change is a whole file renamed into place or removed, and every read is checked.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/data_folder_entries.hpp"
#include "base/error.hpp"
#include "logo/logo_cache_entry.hpp"

namespace lv::logo {

// A few hundred logos (a raster text is at most 8226 characters).
inline constexpr std::uint64_t default_logo_cache_bytes = 4 * 1024 * 1024;

struct ListedLogo {
  LogoCacheEntry entry;
  std::uint64_t file_bytes = 0;
  SystemTime last_used;
};

class LogoCache {
 public:
  using Clock = std::function<SystemTime()>;

  explicit LogoCache(std::filesystem::path folder, std::uint64_t max_bytes = default_logo_cache_bytes,
                     Clock clock = [] { return std::chrono::system_clock::now(); });

  const std::filesystem::path& folder() const { return folder_; }
  SystemTime now() const { return clock_(); }

  // The entry of the address (normalised); a damaged file in its place is removed.
  std::optional<LogoCacheEntry> find(std::string_view url) const;

  // The cache only ever saves work, so these fail silently: the logo is answered all the same.
  void mark_used(std::string_view url) const;
  // Replaces the address's entry, then removes the least recently used until the bound holds.
  void store(const LogoCacheEntry& entry) const;
  void remove(std::string_view url) const;

  // The entries, most recently used first; damaged files are left out.
  Result<std::vector<ListedLogo>> list() const;
  // Removes every entry; the number removed.
  Result<std::size_t> clear() const;

  // The entry's file name: 64 hexadecimal digits and ".logo".
  static std::string file_name(std::string_view url);

 private:
  void evict(const std::string& kept) const;

  std::filesystem::path folder_;
  std::uint64_t max_bytes_;
  Clock clock_;
};

}  // namespace lv::logo
