// Error texts from the system's message tables.
#include <windows.h>

#include <string>

#include "base/text.hpp"
#include "platform/platform.hpp"
#include "platform/win32/utf16.hpp"

namespace lv::platform {

namespace {

// Codes with this bit set are NTSTATUS values; their texts live in NTDLL's message table.
constexpr DWORD facility_nt_bit = 0x10000000;

struct LocalText {
  wchar_t* text = nullptr;
  LocalText() = default;
  LocalText(const LocalText&) = delete;
  LocalText& operator=(const LocalText&) = delete;
  ~LocalText() {
    if (text != nullptr) ::LocalFree(text);
  }
};

std::wstring_view without_trailing_white_space(std::wstring_view message) {
  // Every White_Space character lies in the Basic Multilingual Plane, so one unit is one character.
  while (!message.empty() && text::is_white_space(static_cast<char32_t>(static_cast<std::uint16_t>(message.back()))))
    message.remove_suffix(1);
  return message;
}

}  // namespace

std::string os_error_text(int code) {
  auto lookup = static_cast<DWORD>(code);
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE table = nullptr;
  if ((lookup & facility_nt_bit) != 0) {
    table = ::GetModuleHandleW(L"NTDLL.DLL");
    if (table != nullptr) {
      lookup &= ~facility_nt_bit;
      flags |= FORMAT_MESSAGE_FROM_HMODULE;
    }
  }
  LocalText message;
  // With ALLOCATE_BUFFER the buffer argument receives the address of the allocated text.
  const DWORD length = ::FormatMessageW(flags, table, lookup, 0, reinterpret_cast<wchar_t*>(&message.text), 0, nullptr);
  const std::string code_text = std::to_string(code);
  if (length == 0) {
    const DWORD lookup_error = ::GetLastError();
    return "OS Error " + code_text + " (FormatMessageW() returned error " + std::to_string(lookup_error) + ") (os error " +
           code_text + ")";
  }
  const std::string text = win32::to_utf8_lossy(without_trailing_white_space({message.text, length}));
  return text + " (os error " + code_text + ")";
}

}  // namespace lv::platform
