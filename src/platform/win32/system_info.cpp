/*
 * Builds its answers from registry strings, read through one helper that turns every failure into
 * an empty optional. The system description therefore loses a piece at a time instead of failing,
 * and the runtime lookup moves on to its next key.
 */
#include <windows.h>

#include "platform/system_info.hpp"
#include "platform/win32/utf16.hpp"

namespace lv::platform {

namespace {

std::optional<std::string> registry_text(HKEY root, const wchar_t* key, const wchar_t* name) {
  wchar_t value[256]{};
  // The size is in bytes, not characters. RegGetValueW terminates what it returns, so the buffer
  // holds at most 255 characters; a longer value fails and counts as absent.
  DWORD size = sizeof value;
  if (::RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return std::nullopt;
  return win32::to_utf8_lossy(value);
}

}  // namespace

std::string os_description() {
  const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  std::string text = registry_text(HKEY_LOCAL_MACHINE, key, L"ProductName").value_or("Windows");
  // With all three values present the text reads like "Windows 10 Pro 22H2, build 19045".
  if (auto version = registry_text(HKEY_LOCAL_MACHINE, key, L"DisplayVersion")) text += " " + *version;
  if (auto build = registry_text(HKEY_LOCAL_MACHINE, key, L"CurrentBuild")) text += ", build " + *build;
  return text;
}

// Where the runtime's installer registers it: per machine (the 32-bit view on a 64-bit system),
// else per user. "0.0.0.0" marks a runtime that was removed.
std::optional<std::string> webview2_runtime_version() {
  const wchar_t* client = L"\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
  const std::wstring machine = std::wstring(L"SOFTWARE\\WOW6432Node") + client;
  const std::wstring user = std::wstring(L"Software") + client;
  for (const auto& [root, key] : {std::pair{HKEY_LOCAL_MACHINE, machine}, std::pair{HKEY_CURRENT_USER, user}}) {
    auto version = registry_text(root, key.c_str(), L"pv");
    if (version && !version->empty() && *version != "0.0.0.0") return version;
  }
  return std::nullopt;
}

}  // namespace lv::platform
