#pragma once
// What the window does when the browser behind its web view dies, the same on every engine: it
// brings the start page back, at most a few times within a minute; a browser that keeps dying
// is not restarted for ever, the app tells the cashier what happened and what to do, and ends
// with its own exit code (the stores are written as at a normal close).
#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace lv::webview {

// The exit code of an app that gave up on a browser that kept dying: not 0 (the window was not
// closed by anyone), and not 101 (the app did start, and may well start again).
inline constexpr int browser_lost_exit_code = 102;

class RecoveryBound {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t most = 3;
  static constexpr std::chrono::seconds within{60};

  // Whether one more recovery at `now` stays within the bound; it is counted when it does.
  bool allow(Clock::time_point now);

 private:
  std::deque<Clock::time_point> recent_;  // the recoveries of the last minute, oldest first
};

// The final message box: its title, and its text for a browser that died for `cause` (a phrase
// such as "the page's process crashed"), with `remedy` (what the cashier can do about this engine's
// browser) among the steps.
std::string browser_lost_title(std::string_view product);
std::string browser_lost_text(std::string_view product, std::string_view cause, std::string_view remedy);

}  // namespace lv::webview
