#pragma once
// The window's size at start on the screen it opens on: its own size where that fits the work area
// (the screen less task bars and panels), else the work area, but never below its least size.
#include "webview/app_config.hpp"

namespace lv::webview {

// All three in one unit (logical or physical pixels, as the engine measures its work area).
LogicalSize fit_to_work_area(LogicalSize wanted, LogicalSize least, LogicalSize work_area);

}  // namespace lv::webview
