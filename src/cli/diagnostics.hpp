#pragma once
// The diagnostics archive a technician sends to support: versions, the operating system (and the
// WebView2 runtime on Windows), the printers with their state and the settings of the store the app
// and lvctl share, and the newest lines of the app's log. Nothing of the pages' stores or web storage goes into it.
#include <string>

#include "bridge/dispatcher.hpp"
#include "platform/platform.hpp"

namespace lv::cli {

// The archive's bytes (tar); `now` is the time written into it, in seconds since 1970.
std::string diagnostics_archive(const bridge::Dispatcher& dispatcher, platform::Platform& platform, long long now);

// How many of the log's lines go into the archive.
inline constexpr std::size_t diagnostics_log_lines = 2000;

}  // namespace lv::cli
