// The start failure as a Windows message box.
#include <windows.h>

#include "platform/win32/utf16.hpp"
#include "webview/start_failure.hpp"

namespace lv::webview {

bool show_start_failure(const std::string& title, const std::string& heading, const std::string& details) {
  using platform::win32::to_utf16;
  const std::wstring text = to_utf16(heading + "\n\n" + details);
  // MB_SETFOREGROUND: started from the Start menu, the box must not open behind other windows.
  return ::MessageBoxW(nullptr, text.c_str(), to_utf16(title).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND) != 0;
}

}  // namespace lv::webview
