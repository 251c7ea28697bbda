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

// "lumenvale-print-" + the job name with every character other than an ASCII letter or digit
// replaced by one "-" + "-" + the width (80 when absent) + "mm.html". A name longer than a file
// system takes (255 characters) keeps the start of the job name and ends it with "-" and 16
// hexadecimal digits of the SHA-256 of the whole job name, so that it fits and two long names
// still get files of their own.
std::string print_preview_file_name(std::string_view job_name, std::optional<std::uint16_t> width_mm);

// How long a preview file is kept after it was last written.
inline constexpr std::chrono::hours print_preview_lifetime{24};

// Removes the preview files last written before `now` less the lifetime; nothing else in the
// folder. Best effort: a file that cannot be removed stays for the next start. Returns how many
// went.
std::size_t prune_print_previews(platform::Platform& platform, std::chrono::system_clock::time_point now);

}  // namespace lv::printing
