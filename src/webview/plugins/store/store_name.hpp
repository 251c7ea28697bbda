#pragma once
// A store name from a page, turned into a file inside the application's data folder.
#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace lv::webview::store {

// Relative names only, made of ordinary components: a page can never reach a file outside
// `folder` (no "..", no absolute path, no drive or root), nor a device or a name that Windows
// would change (CON, NUL.json, "a?", "a."), on every build so a page's names mean the same on both.
Result<std::filesystem::path> store_file(const std::filesystem::path& folder, std::string_view name);

}  // namespace lv::webview::store
