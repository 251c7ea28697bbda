#pragma once
// The one place where text crosses between UTF-8 (everything above the platform layer) and the
// UTF-16 of the wide Windows API.
#include <optional>
#include <string>
#include <string_view>

namespace lv::platform::win32 {

// Each invalid UTF-8 sequence becomes one U+FFFD.
std::wstring to_utf16(std::string_view utf8);

// Nothing when the text holds an unpaired surrogate.
std::optional<std::string> to_utf8(std::wstring_view utf16);

// Each unpaired surrogate becomes U+FFFD.
std::string to_utf8_lossy(std::wstring_view utf16);

}  // namespace lv::platform::win32
