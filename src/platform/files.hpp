#pragma once
// File services the web-view framework needs: the per-user data folder and crash-safe file writes
// confined to one folder.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lv::platform {

// The current user's data folder ($XDG_DATA_HOME, else ~/.local/share on Linux).
Result<std::filesystem::path> user_data_dir();

// The current user's home folder.
Result<std::filesystem::path> user_home_dir();

// Files below a folder, named by a relative path of plain names (no root, no "." or ".."). Neither
// the folder itself nor anything below it is followed when it is a link (or, on Windows, any other
// reparse point), so a file is never read or written outside the folder; the folders above it
// may be links.

// The file's whole content, or nothing when it does not exist. Anything but a regular file is an
// error, found without blocking (a FIFO is refused, not waited on).
Result<std::optional<std::string>> read_file_below(const std::filesystem::path& folder,
                                                   const std::filesystem::path& relative);

// Writes the bytes to a new temporary file beside the file, flushes them to the disk and renames
// it over the file: a crash leaves either the old file or the new one, never half of one. Missing
// folders, `folder` too, are created.
Result<void> replace_file_below(const std::filesystem::path& folder, const std::filesystem::path& relative,
                                std::string_view bytes);

// Removes the temporary files that interrupted replacements of this file left beside it.
void remove_leftovers_below(const std::filesystem::path& folder, const std::filesystem::path& relative);

// The temporary file's name is the file's name followed by ".tmp-" and six letters or digits.
inline constexpr std::size_t temp_suffix_length = 11;

}  // namespace lv::platform
