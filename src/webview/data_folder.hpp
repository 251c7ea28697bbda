#pragma once
// The application's per-user data folder holds the web engine's own data and the pages' stores,
// each in entries of its own, so a store name can never reach the browser profile.
#include <array>
#include <string_view>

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
inline constexpr std::array<std::string_view, 3> web_data_entries{gtk_data_entry, gtk_cache_entry,
                                                                  webview2_profile_entry};

}  // namespace lv::webview
