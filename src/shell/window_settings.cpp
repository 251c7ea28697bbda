/*
 * Fixes the settings of the window: it starts at 1366 x 820 logical pixels, with a minimum of 1024
 * x 640.
 */
#include "shell/window_settings.hpp"

#include "shell/app_identity.hpp"

namespace lv::shell {

webview::WindowSettings main_window() {
  return {.label = "main",
          .title = std::string(product_name),
          .start_path = "/index.html",
          .inner_size = {.width = 1366, .height = 820},
          .min_inner_size = {.width = 1024, .height = 640},
          .resizable = true,
          .decorated = true};
}

}  // namespace lv::shell
