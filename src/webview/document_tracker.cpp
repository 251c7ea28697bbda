#include "webview/document_tracker.hpp"

#include "webview/origin.hpp"

namespace lv::webview {

std::uint64_t DocumentTracker::committed(std::string_view uri) {
  origin_ = origin_of(uri);
  return document_++;
}

DocumentTracker::Call DocumentTracker::receive(std::optional<std::string_view> source) const {
  Call call{.caller = {.window_label = window_label_, .origin = source ? origin_of(*source) : origin_}};
  if (document_ != 0 && call.caller.origin == origin_) call.caller.document = document_;
  return call;
}

}  // namespace lv::webview
