#pragma once
// A start that failed: what the user is told (reason and what to do), on standard error, in the log
// and, where there is a display, in a dialog; then the process ends with exit code 101.
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lv::app {

inline constexpr int start_failure_exit_code = 101;

// What the user can do about a failure, from its text. `known` is false for a fault of the
// program itself rather than of the machine (no display, no WebView2 runtime, files missing).
struct Advice {
  std::string text;
  bool known = false;
};
Advice advice_for(std::string_view reason);

// Writes `prefix` + ": " + the failure to standard error (with the source location unless the
// failure is a known condition of the machine, which the user reads without it) and to the log
// (always with the location), shows it in a dialog where there is a display, and exits with 101.
[[noreturn]] void stop(std::string_view prefix, const Error& failure);

}  // namespace lv::app
