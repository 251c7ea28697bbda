#include "platform/win32/write_all.hpp"

#include <algorithm>

#include "platform/platform.hpp"

namespace lv::platform::win32 {

Result<void> write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // One call takes at most a DWORD's worth; a gigabyte at a time stays well inside it.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30U));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr))
      return fail(os_error_text(static_cast<int>(::GetLastError())));
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace lv::platform::win32
