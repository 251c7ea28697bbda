#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace lv::platform::win32 {

// The full path of "<name>.exe", looked for in the application's own folder, then the system
// folder and the Windows folder, then each absolute folder on PATH. The current folder is never
// searched: a file planted there must not run in place of a system program. A name with a
// folder in it must start at a root folder and is taken as it is.
std::optional<std::filesystem::path> find_program(std::string_view name);

}  // namespace lv::platform::win32
