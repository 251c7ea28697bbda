#include "webview/document_tracker.hpp"

#include "webview/origin.hpp"

namespace lv::webview {

void DocumentTracker::committed(std::string_view uri) {
  ++document_;
  origin_ = origin_of(uri);
  shown_ = true;
}

void DocumentTracker::lost() {
  ++document_;
  shown_ = false;
}

DocumentTracker::Call DocumentTracker::receive(std::optional<std::string_view> source) const {
  Call call{.caller = {.window_label = window_label_, .origin = source ? origin_of(*source) : origin_}};
  if (shown_ && call.caller.origin == origin_) call.document = document_;
  return call;
}

}  // namespace lv::webview
