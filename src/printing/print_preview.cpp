#include "printing/print_preview.hpp"

#include "base/sha256.hpp"
#include "base/text.hpp"
#include "platform/files.hpp"

namespace lv::printing {

namespace {

constexpr std::uint16_t default_width_mm = 80;
constexpr std::string_view prefix = "lumenvale-print-";
constexpr std::string_view suffix = "mm.html";
// The longest file name the usual file systems take (ext4, NTFS, APFS); the name is ASCII only.
constexpr std::size_t max_name_length = 255;
constexpr std::size_t digest_digits = 16;

bool is_ascii_alphanumeric(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

}  // namespace

std::string print_preview_file_name(std::string_view job_name, std::optional<std::uint16_t> width_mm) {
  std::string sanitised;
  for (std::string_view rest = job_name; !rest.empty();) {
    const text::Decoded d = text::decode_one(rest);
    sanitised.push_back(d.valid && is_ascii_alphanumeric(d.code_point) ? static_cast<char>(d.code_point) : '-');
    rest.remove_prefix(d.length);
  }
  const std::string tail = "-" + std::to_string(width_mm.value_or(default_width_mm)) + std::string(suffix);
  const std::size_t room = max_name_length - prefix.size() - tail.size();
  if (sanitised.size() > room) {
    sanitised.resize(room - 1 - digest_digits);
    sanitised += "-" + sha256_hex(job_name).substr(0, digest_digits);
  }
  return std::string(prefix) + sanitised + tail;
}

std::size_t prune_print_previews(platform::Platform& platform, std::chrono::system_clock::time_point now) {
  const auto folder = platform.temp_dir();
  if (!folder) return 0;
  const auto files = platform::list_files_below(*folder, {});
  if (!files) return 0;
  std::size_t removed = 0;
  for (const platform::FileEntry& file : *files) {
    const std::string_view name = file.name;
    if (!name.starts_with(prefix) || !name.ends_with(suffix) || now - file.modified < print_preview_lifetime) continue;
    if (platform::remove_file_below(*folder, file.name)) ++removed;
  }
  return removed;
}

}  // namespace lv::printing
