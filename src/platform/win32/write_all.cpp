#include "platform/win32/write_all.hpp"

#include <algorithm>

#include "platform/win32/win32.hpp"

namespace lv::platform::win32 {

Result<void> write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // One call takes at most a DWORD's worth; a gigabyte at a time stays well inside it.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30U));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return last_error();
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace lv::platform::win32
