#include "platform/win32/win32.hpp"

#include <array>
#include <cstdio>

#include "platform/platform.hpp"

namespace lv::platform::win32 {

std::unexpected<Error> last_error(std::source_location where) {
  return fail(os_error_text(static_cast<int>(::GetLastError())), where);
}

std::string hresult_text(HRESULT result) {
  // Most failures wrap a system error code, whose text is the useful one.
  if (HRESULT_FACILITY(result) == FACILITY_WIN32) return os_error_text(HRESULT_CODE(result));
  std::array<char, 32> hex{};
  std::snprintf(hex.data(), hex.size(), "HRESULT 0x%08lX", static_cast<unsigned long>(result));
  return hex.data();
}

std::filesystem::path program_folder() {
  const std::wstring exe = read_wide([](wchar_t* buffer, DWORD size) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, size);
    // A truncated name reports the full buffer: ask for a larger one.
    return length == size ? size : length;
  });
  return std::filesystem::path(exe).parent_path();
}

Result<bool> is_regular_file(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return last_error();
  return ::GetFileType(file) == FILE_TYPE_DISK &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

Result<void> register_window_class(const WNDCLASSEXW& type) {
  if (::RegisterClassExW(&type) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return last_error();
  return {};
}

}  // namespace lv::platform::win32
