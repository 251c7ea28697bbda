#pragma once
// Starts a program as the desktop would and watches, while it runs, whether it shows a window;
// a message box it shows is read and answered with OK, as a user would.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lv::testing {

struct WatchedRun {
  DWORD exit_code = 0;
  std::string output;        // what the program wrote to standard output
  std::string error_output;  // and to standard error
  int windows_seen = 0;      // distinct visible top-level windows of the process
  std::vector<std::string> message_boxes;  // each message box's title, a line end, and its text
  bool timed_out = false;    // then the program was ended by the watch
};

WatchedRun run_watched(const std::filesystem::path& program, const std::wstring& arguments, DWORD timeout_ms);

}  // namespace lv::testing
