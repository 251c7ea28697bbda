#pragma once
// Starts a program as the desktop would and watches, while it runs, whether it shows a window. A
// message box of the program is read and answered with OK, as a user would, so that a program that
// stops on one ends.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lv::testing {

struct MessageBoxSeen {
  std::string title;
  std::string text;  // its text lines (the static texts of the box, in order, one a line)
};

struct WatchedRun {
  DWORD exit_code = 0;
  std::string output;        // what the program wrote to standard output
  std::string error_output;  // and to standard error
  int windows_seen = 0;      // distinct visible top-level windows of the process, message boxes aside
  std::vector<MessageBoxSeen> message_boxes;  // in the order they appeared
  bool timed_out = false;    // then the program was ended by the watch
};

WatchedRun run_watched(const std::filesystem::path& program, const std::wstring& arguments, DWORD timeout_ms);

}  // namespace lv::testing
