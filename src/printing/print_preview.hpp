#pragma once
// The print preview files: one a job name and width, in the user's private temporary folder. A
// later job of the same name and width writes over its file; files not written for a day are
// removed when the app starts, so they do not pile up.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace lv::printing {

// The longest file name the usual file systems take (ext4, NTFS, APFS).
inline constexpr std::size_t max_file_name_length = 255;

// "lumenvale-print-" + the job name with every character other than an ASCII letter or digit
// replaced by one "-" + "-" + the width (80 when absent) + "mm.html". A name longer than
// `max_length` (at least 64) keeps the start of the job name and ends it with "-" and 16
// hexadecimal digits of the SHA-256 of the whole job name, so that it fits and two long names
// still get files of their own.
std::string print_preview_file_name(std::string_view job_name, std::optional<std::uint16_t> width_mm,
                                    std::size_t max_length = max_file_name_length);

// The preview file's path in the user's temporary folder. On Windows, where the shell's programs
// that print or open the file take no path longer than 259 characters, the name is shortened to
// keep the whole path within that.
Result<std::filesystem::path> print_preview_path(platform::Platform& platform, std::string_view job_name,
                                                 std::optional<std::uint16_t> width_mm);

// How long a preview file is kept after it was last written.
inline constexpr std::chrono::hours print_preview_lifetime{24};

// Removes the preview files last written before `now` less the lifetime; nothing else in the
// folder. Best effort: a file that cannot be removed stays for the next start. Returns how many
// went.
std::size_t prune_print_previews(platform::Platform& platform, std::chrono::system_clock::time_point now);

}  // namespace lv::printing
