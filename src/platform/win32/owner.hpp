#pragma once
// Whether an open file belongs to the user this process runs as.
#include <windows.h>

#include "base/error.hpp"

namespace lv::platform::win32 {

// The file's owner is this process's user, or the owner its token gives new objects (for an
// elevated administrator, the Administrators group). The handle needs READ_CONTROL.
Result<bool> owned_by_this_user(HANDLE file);

}  // namespace lv::platform::win32
