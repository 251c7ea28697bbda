// What a console program's entry needs from Windows.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/platform.hpp"
#include "platform/win32/utf16.hpp"

namespace lv::platform {

// The narrow arguments are in the ANSI code page and lose what it cannot hold, so the wide
// command line is split again.
std::vector<std::string> command_line_arguments(int, char**) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win32::to_utf8_lossy(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void use_binary_standard_streams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
}

// The C runtime keeps descriptors 0 to 2 for the standard streams even when they lead nowhere, so
// a file the program opens never takes one of them.
void hold_closed_standard_streams() {}

}  // namespace lv::platform
