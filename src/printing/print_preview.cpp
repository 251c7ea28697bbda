/*
 * Names the HTML preview files and clears out old ones. The path builder takes the temporary
 * folder from the platform, works out how long a name may be there, and has the name builder fit
 * the job name into that length. The clean-up knows the files by the prefix and suffix the name
 * builder uses, so changing either constant leaves files already on disk unrecognised.
 */
#include "printing/print_preview.hpp"

#include <algorithm>

#include "base/sha256.hpp"
#include "base/text.hpp"
#include "platform/files.hpp"

namespace lv::printing {

namespace {

constexpr std::uint16_t default_width_mm = 80;
constexpr std::string_view prefix = "lumenvale-print-";
constexpr std::string_view suffix = "mm.html";
constexpr std::size_t digest_digits = 16;
// Keeps the unsigned subtractions in the name builder from wrapping. With a five-digit width the
// tail has 13 characters, and 64 - 16 - 13 still leaves 35, more than the 17 that the hyphen and
// digest take.
constexpr std::size_t min_name_length = 64;
// Windows' MAX_PATH less the closing NUL.
constexpr std::size_t windows_max_path = 259;

bool is_ascii_alphanumeric(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

}  // namespace

std::string print_preview_file_name(std::string_view job_name, std::optional<std::uint16_t> width_mm,
                                    std::size_t max_length) {
  std::string sanitised;
  for (std::string_view rest = job_name; !rest.empty();) {
    const text::Decoded d = text::decode_one(rest);
    // A character of several bytes becomes a single hyphen, so "Müller 7" gives "M-ller-7".
    // Slashes and dots are replaced too, so the result is one plain file name.
    sanitised.push_back(d.valid && is_ascii_alphanumeric(d.code_point) ? static_cast<char>(d.code_point) : '-');
    rest.remove_prefix(d.length);
  }
  std::string tail = "-";
  tail += std::to_string(width_mm.value_or(default_width_mm));
  tail += suffix;
  // The name is ASCII only: its characters are its bytes.
  const std::size_t room = std::max(max_length, min_name_length) - prefix.size() - tail.size();
  if (sanitised.size() > room) {
    // With 255 allowed and width 80, the room is 255 - 16 - 10 = 229. The job name is cut to 212,
    // and the hyphen and 16 digits fill it up to 229 again.
    sanitised.resize(room - 1 - digest_digits);
    sanitised.push_back('-');
    // Hashed from the job name as given, so long names that differ only in the part cut off or in
    // replaced characters get different digits.
    sanitised.append(sha256_hex(job_name), 0, digest_digits);
  }
  return std::string(prefix) + sanitised + tail;
}

Result<std::filesystem::path> print_preview_path(platform::Platform& platform, std::string_view job_name,
                                                 std::optional<std::uint16_t> width_mm) {
  auto folder = platform.temp_dir();
  if (!folder) return std::unexpected(std::move(folder.error()));
  std::size_t max_length = max_file_name_length;
  if (platform.os() == platform::Os::windows) {
    // Counted in UTF-16 units, as Windows counts; the separator too.
    const std::size_t used = folder->native().size() + 1;
    // A folder of 40 units leaves 259 - 41 = 218 for the name. The comparison comes first because
    // the sizes are unsigned and the difference would wrap.
    max_length = std::min(max_length, used < windows_max_path ? windows_max_path - used : 0);
  }
  return *folder / print_preview_file_name(job_name, width_mm, max_length);
}

std::size_t prune_print_previews(platform::Platform& platform, std::chrono::system_clock::time_point now) {
  const auto folder = platform.temp_dir();
  if (!folder) return 0;
  const auto files = platform::list_files_below(*folder, {});
  if (!files) return 0;
  std::size_t removed = 0;
  for (const platform::FileEntry& file : *files) {
    const std::string_view name = file.name;
    // Both ends of the name must match, since the folder may hold other files. A file exactly 24
    // hours old is removed, and one dated in the future is kept.
    if (!name.starts_with(prefix) || !name.ends_with(suffix) || now - file.modified < print_preview_lifetime) continue;
    if (platform::remove_file_below(*folder, file.name)) ++removed;
  }
  return removed;
}

}  // namespace lv::printing
