#pragma once
// What the spooler knows of an installed printer right now: whether it can print, and why not.
#include <string>
#include <string_view>
#include <vector>

namespace lv::platform {

// `ready` is the only state in which a job handed over now is printed now.
enum class PrinterState { ready, paused, stopped, rejecting, offline, error };

// "ready", "paused", "stopped", "rejecting", "offline" or "error".
constexpr std::string_view printer_state_name(PrinterState state) {
  switch (state) {
    case PrinterState::ready: return "ready";
    case PrinterState::paused: return "paused";
    case PrinterState::stopped: return "stopped";
    case PrinterState::rejecting: return "rejecting";
    case PrinterState::offline: return "offline";
    case PrinterState::error: return "error";
  }
  return "error";
}

struct InstalledPrinter {
  std::string name;  // the spooler's name for the queue, as jobs are sent to it
  PrinterState state = PrinterState::ready;
  std::vector<std::string> reasons;  // the spooler's own reason words, "none" left out
};

}  // namespace lv::platform
