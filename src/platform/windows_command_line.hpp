#pragma once
// The one command line a Windows process receives, joined from a program and its arguments so
// that CommandLineToArgvW splits it back into exactly those arguments. Pure text, so every build
// compiles and tests it.
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lv::platform {

// One argument as it appears on the command line: enclosed in double quotes when empty or when
// it holds a space or a tab; a double quote escaped by a backslash; backslashes doubled where
// they precede a double quote or end a quoted argument.
std::string quote_windows_argument(std::string_view argument);

// The program, then each argument, separated by single spaces. Fails for text that no command
// line can carry: a NUL anywhere, or a double quote in the program name (the first word has no
// escape for it).
Result<std::string> windows_command_line(std::string_view program, std::span<const std::string> arguments);

}  // namespace lv::platform
