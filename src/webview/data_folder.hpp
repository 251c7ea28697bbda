#pragma once
// The application's per-user data folder holds the web engine's own data, the pages' stores and
// the log and the logo cache, each in entries of its own, so a store name can never reach the
// browser profile.
#include <array>
#include <string_view>

#include "base/data_folder_entries.hpp"

namespace lv::webview {

// The lock file that one running instance holds (single_instance.hpp).
inline constexpr std::string_view instance_lock_entry = "instance.lock";

// The store plugin's folder.
inline constexpr std::string_view stores_entry = "stores";

// The engines' entries: WebKitGTK's data and cache folders (named by the GTK engine) and the
// WebView2 profile (named by the runtime).
inline constexpr std::string_view gtk_data_entry = "webview";
inline constexpr std::string_view gtk_cache_entry = "webview-cache";
inline constexpr std::string_view webview2_profile_entry = "EBWebView";
// What is not a store: the stores of earlier versions, which lay in the folder itself, are moved
// into their own folder, and these stay.
inline constexpr std::array<std::string_view, 6> non_store_entries{
    gtk_data_entry, gtk_cache_entry, webview2_profile_entry, log_folder_entry, logo_cache_folder_entry,
    instance_lock_entry};

}  // namespace lv::webview
