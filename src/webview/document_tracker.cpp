/*
 * Numbers the shown documents and stamps each call with its sender's number, which later decides
 * whether the reply is delivered.
 */
#include "webview/document_tracker.hpp"

#include "webview/origin.hpp"

namespace lv::webview {

std::uint64_t DocumentTracker::leave() {
  const std::uint64_t left = shown_ ? document_ : 0;
  // A first commit gives document 1, its loss moves the count to 2 with nothing shown, and the
  // next commit gives 3.
  ++document_;
  shown_ = false;
  return left;
}

std::uint64_t DocumentTracker::committed(std::string_view uri) {
  const std::uint64_t left = leave();
  origin_ = origin_of(uri);
  shown_ = true;
  return left;
}

std::uint64_t DocumentTracker::lost() { return leave(); }

DocumentTracker::Call DocumentTracker::receive(std::optional<std::string_view> source) const {
  Call call{.caller = {.window_label = window_label_, .origin = source ? origin_of(*source) : origin_}};
  if (shown_ && call.caller.origin == origin_) call.caller.document = document_;
  return call;
}

}  // namespace lv::webview
