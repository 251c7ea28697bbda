/*
 * Counts browser recoveries over a sliding minute and words the message for when no more are
 * allowed.
 */
#include "webview/browser_recovery.hpp"

namespace lv::webview {

// With recoveries at 0, 10 and 20 s, one at 30 s is refused and one at 60 s allowed, the first
// having expired. A refusal is not recorded, so it does not prolong the wait.
bool RecoveryBound::allow(Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= within) recent_.pop_front();
  if (recent_.size() >= most) return false;
  recent_.push_back(now);
  return true;
}

std::string browser_lost_title(std::string_view product) { return std::string(product) + " must close"; }

std::string browser_lost_text(std::string_view product, std::string_view cause, std::string_view remedy) {
  const std::string name(product);
  // The refused failure counts too: four stops, three restarts.
  return "The page of " + name + " stopped working " + std::to_string(RecoveryBound::most + 1) +
         " times within a minute (the last time: " + std::string(cause) + "). " + name + " restarted it " +
         std::to_string(RecoveryBound::most) + " times and now closes; what the shop keeps in " + name +
         " is saved.\n\nStart " + name + " again. If this happens again, " + std::string(remedy) +
         " and restart the computer. If it still happens, call your support technician and tell them this message.";
}

}  // namespace lv::webview
