// The window watch for tests outside C++ (the installer's): starts a program as the desktop would,
// answers its message boxes with OK, and prints one line each: "exit <code>", "windows <count of
// other windows>", and "box <title>\t<text>" per message box (line breaks in the text as "\n").
// What the program wrote to standard error goes to this one's standard error.
//   lv_watched_start <program> [arguments]
#include <cstdio>
#include <string>

#include "desktop/win32/watched_run.hpp"

namespace {

constexpr DWORD patience_ms = 60000;  // a hang guard, not a measure of speed

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string() : std::string(1, c);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: lv_watched_start <program> [arguments]\n", stderr);
    return 2;
  }
  std::wstring arguments;
  for (int i = 2; i < argc; ++i) arguments += (i > 2 ? L" " : L"") + std::wstring(argv[i]);
  const lv::testing::WatchedRun run = lv::testing::run_watched(argv[1], arguments, patience_ms);
  if (run.timed_out) std::fputs("the program did not end and was stopped\n", stderr);
  std::fputs(run.error_output.c_str(), stderr);
  std::printf("exit %lu\nwindows %d\n", run.exit_code, run.windows_seen);
  for (const lv::testing::MessageBoxSeen& box : run.message_boxes)
    std::printf("box %s\t%s\n", escaped(box.title).c_str(), escaped(box.text).c_str());
  return run.timed_out ? 1 : 0;
}
