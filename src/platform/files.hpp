#pragma once
// File services the web-view shell needs: the per-user data folder and crash-safe file writes.
#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace lv::platform {

// The current user's data folder ($XDG_DATA_HOME, else ~/.local/share on Linux).
Result<std::filesystem::path> user_data_dir();

// The current user's home folder.
Result<std::filesystem::path> user_home_dir();

// Writes the bytes to a temporary file beside `path`, flushes them to the disk and renames the
// file over `path`: a crash leaves either the old file or the new one, never half of one.
// Missing parent folders are created.
Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace lv::platform
