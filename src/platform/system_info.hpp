#pragma once
// What a support technician asks first about a machine: the operating system and its version, and
// the web runtime the window is drawn by where the system provides it.
#include <optional>
#include <string>

namespace lv::platform {

// One line: the system's name, version and build ("Debian GNU/Linux 12 (bookworm), Linux 6.1.0 x86_64").
std::string os_description();

// The version of the system's WebView2 runtime as its installer registered it (Windows), or nothing
// (none installed, or a system whose web engine is a library of the app, as on Linux).
std::optional<std::string> webview2_runtime_version();

}  // namespace lv::platform
