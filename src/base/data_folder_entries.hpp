#pragma once
// Entries of the application's per-user data folder that layers below the web view own, named
// here so that the web view's store folder scan knows them for what they are: no store.
#include <string_view>

namespace lv {

// The log's folder (platform/log.hpp writes it, lvctl diagnose reads it).
inline constexpr std::string_view log_folder_entry = "logs";
// The logo cache's folder (logo/logo_cache.hpp), shared by the app and lvctl.
inline constexpr std::string_view logo_cache_folder_entry = "logo-cache";

}  // namespace lv
