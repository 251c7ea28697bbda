#include "webview/window_fit.hpp"

#include <algorithm>

namespace lv::webview {

LogicalSize fit_to_work_area(LogicalSize wanted, LogicalSize least, LogicalSize work_area) {
  // An unknown work area (a display that reports none) leaves the size as it is.
  if (work_area.width <= 0 || work_area.height <= 0) return wanted;
  return {.width = std::max(std::min(wanted.width, work_area.width), least.width),
          .height = std::max(std::min(wanted.height, work_area.height), least.height)};
}

}  // namespace lv::webview
