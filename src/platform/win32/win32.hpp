#pragma once
// What every caller of the Win32 API here needs, written once: the last error as a value, HRESULTs
// as text, typed lookup of functions the running system may lack, the program's folder, text the
// system allocated with CoTaskMemAlloc, and window-class registration.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/error.hpp"

namespace lv::platform::win32 {

// The failure of the Win32 call that just returned; read before anything else can change it.
std::unexpected<Error> last_error(std::source_location where = std::source_location::current());

// One line for a failed COM call: the system's text of the Win32 code it wraps, else the HRESULT
// in hexadecimal.
std::string hresult_text(HRESULT result);

// A function looked up by name when the program runs; null when this system lacks it.
template <class FunctionPointer>
  requires std::is_function_v<std::remove_pointer_t<FunctionPointer>>
FunctionPointer find_symbol(HMODULE module, const char* name) {
  const FARPROC found = module != nullptr ? ::GetProcAddress(module, name) : nullptr;
  // Through the generic function pointer type, which GCC lets be cast to any other.
  return reinterpret_cast<FunctionPointer>(reinterpret_cast<void (*)()>(found));
}

// Calls a "fill this buffer, return the length" API until the buffer was large enough; empty on
// failure. `fill` returns the length written, or the size needed (at least the buffer's size) when
// the buffer was too small.
template <class Fill>
std::wstring read_wide(Fill fill) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(std::max<std::size_t>(length + std::size_t{1}, buffer.size() * 2));
  }
}

// The folder that holds the running program.
std::filesystem::path program_folder();

// Text the system allocated with CoTaskMemAlloc (COM, the shell's known folders), freed when it goes.
// Inline, so that only the programs that use it import ole32.dll.
class CoTaskMemText {
 public:
  CoTaskMemText() = default;
  CoTaskMemText(const CoTaskMemText&) = delete;
  CoTaskMemText& operator=(const CoTaskMemText&) = delete;
  ~CoTaskMemText() { ::CoTaskMemFree(text_); }
  // For the out-parameter that receives the text.
  wchar_t** put() {
    ::CoTaskMemFree(text_);
    text_ = nullptr;
    return &text_;
  }
  std::wstring_view view() const { return text_ != nullptr ? std::wstring_view(text_) : std::wstring_view(); }

 private:
  wchar_t* text_ = nullptr;
};

// Whether an open file is a plain file on disk: not a folder, a link or other reparse point, a device
// or a pipe.
Result<bool> is_regular_file(HANDLE file);

// Registers a window class of this program; one this process registered before counts as done.
Result<void> register_window_class(const WNDCLASSEXW& type);

}  // namespace lv::platform::win32
