// Opens the app's main window as the app does (without a web view), then reports on standard
// output its scale factor, its client size as opened, after an attempt to shrink it far below
// the minimum, and after maximising: "scale 1.5 opened 2049x1230 shrunk 1536x960 maximized 1".
#include <windows.h>

#include <cstdio>

#include "shell/window_settings.hpp"
#include "webview/webview2/webview2_window.hpp"

int main() {
  const lv::webview::WindowSettings settings = lv::shell::main_window();
  // The window part alone, without the web view that the engine part puts in it.
  lv::webview::webview2::MainWindow window(settings, L"LumenvaleMainWindow", {});
  if (auto opened = window.open(); !opened) {
    std::fprintf(stderr, "%s\n", opened.error().text.c_str());
    return 1;
  }
  const lv::webview::PhysicalSize opened = window.inner_size();
  ::SetWindowPos(window.handle(), nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
  const lv::webview::PhysicalSize shrunk = window.inner_size();
  window.toggle_maximize();
  std::printf("scale %g opened %dx%d shrunk %dx%d maximized %d\n", window.scale_factor(), opened.width, opened.height,
              shrunk.width, shrunk.height, window.state().maximized ? 1 : 0);
  return 0;
}
