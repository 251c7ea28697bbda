#pragma once
// A store name from a page, turned into a file's path inside the stores' folder.
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "base/error.hpp"
#include "platform/files.hpp"

namespace lv::webview::store {

// The longest part of a name between slashes, in UTF-8 bytes: a file system's 255 less the
// temporary file's suffix. (UTF-8 never takes fewer bytes than UTF-16 takes units.)
inline constexpr std::size_t max_store_name_part = 255 - platform::temp_suffix_length;

// Relative names only, made of ordinary components: a page can never reach a file outside the
// stores' folder (no "..", no absolute path, no drive or root), nor a device or a name that Windows
// would change (CON, NUL.json, "a?", "a."), on every build so a page's names mean the same on both.
// The path returned is relative to the stores' folder.
Result<std::filesystem::path> store_path(std::string_view name);

}  // namespace lv::webview::store
