#pragma once
// The application's one window.
#include "webview/app_config.hpp"

namespace lv::shell {

webview::WindowSettings main_window();

}  // namespace lv::shell
