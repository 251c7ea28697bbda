#pragma once
// Writes bytes to an open file in as many calls as WriteFile needs.
#include <windows.h>

#include <string_view>

#include "base/error.hpp"

namespace lv::platform::win32 {

Result<void> write_all(HANDLE file, std::string_view bytes);

}  // namespace lv::platform::win32
