#include "webview/webview2/webview2_window.hpp"

#include <shellscalingapi.h>

#include <algorithm>

#include "platform/win32/utf16.hpp"
#include "platform/win32/win32.hpp"
#include "webview/window_fit.hpp"

namespace lv::webview::webview2 {

namespace {

using platform::win32::to_utf16;
using platform::win32::to_utf8_lossy;

constexpr WORD app_icon_id = 32512;  // the icon group of the executable's resources
constexpr UINT logical_dpi = USER_DEFAULT_SCREEN_DPI;

DWORD window_style(const WindowSettings& settings) {
  DWORD style = settings.decorated ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
  if (!settings.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
  return style;
}

MonitorInfo info(HMONITOR monitor) {
  MONITORINFOEXW details{};
  details.cbSize = sizeof details;
  ::GetMonitorInfoW(monitor, &details);
  UINT dpi_x = logical_dpi;
  UINT dpi_y = logical_dpi;
  if (FAILED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) dpi_x = logical_dpi;
  const RECT& area = details.rcMonitor;
  return {.name = to_utf8_lossy(details.szDevice),
          .position = {area.left, area.top},
          .size = {area.right - area.left, area.bottom - area.top},
          .scale_factor = static_cast<double>(dpi_x) / logical_dpi};
}

}  // namespace

MainWindow::~MainWindow() {
  events_ = {};  // whoever listens may be gone already
  close();
}

void MainWindow::close() {
  if (window_ != nullptr) ::DestroyWindow(window_);
}

bool MainWindow::present() {
  if (window_ == nullptr) return false;
  if (::IsIconic(window_) != 0) ::ShowWindow(window_, SW_RESTORE);
  ::SetForegroundWindow(window_);
  return true;
}

SIZE MainWindow::outer_for(LogicalSize logical, UINT dpi) const {
  RECT rect{0, 0, ::MulDiv(logical.width, static_cast<int>(dpi), logical_dpi),
            ::MulDiv(logical.height, static_cast<int>(dpi), logical_dpi)};
  ::AdjustWindowRectExForDpi(&rect, window_style(settings_), FALSE, 0, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

Result<void> MainWindow::open() {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = procedure;
  type.hInstance = instance;
  type.hIcon = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(app_icon_id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  type.hIconSm = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(app_icon_id), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
  type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  type.lpszClassName = class_name_.c_str();
  if (auto registered = platform::win32::register_window_class(type); !registered)
    return fail("cannot register the window class: " + registered.error().text);

  // The system places the window, perhaps on a monitor of another DPI than the system's, and while
  // creating it caps it at the screen's size before this object hears of it (the size limits are
  // asked before WM_NCCREATE). So it is sized once more, for its own monitor, before it is shown.
  const SIZE outer = outer_for(settings_.inner_size, ::GetDpiForSystem());
  window_ = ::CreateWindowExW(0, class_name_.c_str(), to_utf16(settings_.title).c_str(), window_style(settings_), CW_USEDEFAULT,
                              CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return fail("cannot create the main window: " + platform::win32::last_error().error().text);
  // On a work area smaller than the window (a till's 1366 x 768 screen less its task bar) it opens
  // fitted to the work area, frame included, never below its least size, so that nothing of the
  // page starts off-screen.
  const UINT dpi = ::GetDpiForWindow(window_);
  const SIZE wanted = outer_for(settings_.inner_size, dpi);
  const SIZE least = outer_for(settings_.min_inner_size, dpi);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // A monitor the system cannot describe leaves the size as it is (an empty work area).
  const bool described = ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor) != 0;
  const RECT& work = monitor.rcWork;
  const LogicalSize fitted = fit_to_work_area({wanted.cx, wanted.cy}, {least.cx, least.cy},
                                              described ? LogicalSize{work.right - work.left, work.bottom - work.top}
                                                        : LogicalSize{0, 0});
  if (fitted.width != wanted.cx || fitted.height != wanted.cy)
    ::SetWindowPos(window_, nullptr, work.left, work.top, fitted.width, fitted.height, SWP_NOZORDER | SWP_NOACTIVATE);
  else
    ::SetWindowPos(window_, nullptr, 0, 0, wanted.cx, wanted.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::SetForegroundWindow(window_);
  return {};
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  return self->handle_message(message, wparam, lparam);
}

LRESULT MainWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      const UINT dpi = ::GetDpiForWindow(window_);
      const SIZE least = outer_for(settings_.min_inner_size, dpi);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = {least.cx, least.cy};
      // The system would cap a window at the screen's size; on a screen smaller than the window's
      // size the window keeps that size instead of being shrunk to fit.
      const SIZE wanted = outer_for(settings_.inner_size, dpi);
      limits->ptMaxTrackSize = {std::max(limits->ptMaxTrackSize.x, wanted.cx), std::max(limits->ptMaxTrackSize.y, wanted.cy)};
      return 0;
    }
    case WM_DPICHANGED: {
      // The system's suggestion keeps the logical size on the new monitor.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (events_.resized) events_.resized(client_rect());
      return 0;
    case WM_MOVE:
      if (events_.moved) events_.moved();
      return 0;
    case WM_ACTIVATE:
      // The system's own handling would give the keyboard to this window itself, not to the page
      // inside it; a window being minimised is left to it.
      if (LOWORD(wparam) == WA_INACTIVE || HIWORD(wparam) != 0 || !events_.focused)
        return ::DefWindowProcW(window_, message, wparam, lparam);
      events_.focused();
      return 0;
    case WM_SETFOCUS:
      if (events_.focused) events_.focused();
      return 0;
    case WM_QUERYENDSESSION:
      // The app never holds up a shutdown or a logout: what it must keep is written as the
      // session ends.
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != FALSE && events_.session_ending) events_.session_ending();
      return 0;
    case WM_DESTROY: {
      ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      if (events_.destroyed) events_.destroyed();
      return 0;
    }
    default:
      return ::DefWindowProcW(window_, message, wparam, lparam);
  }
}

RECT MainWindow::client_rect() const {
  RECT rect{};
  ::GetClientRect(window_, &rect);
  return rect;
}

double MainWindow::scale_factor() const { return static_cast<double>(::GetDpiForWindow(window_)) / logical_dpi; }

PhysicalSize MainWindow::inner_size() const {
  const RECT rect = client_rect();
  return {rect.right - rect.left, rect.bottom - rect.top};
}

PhysicalSize MainWindow::outer_size() const {
  RECT rect{};
  ::GetWindowRect(window_, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

PhysicalPosition MainWindow::inner_position() const {
  POINT origin{0, 0};
  ::ClientToScreen(window_, &origin);
  return {origin.x, origin.y};
}

PhysicalPosition MainWindow::outer_position() const {
  RECT rect{};
  ::GetWindowRect(window_, &rect);
  return {rect.left, rect.top};
}

std::string MainWindow::title() const {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
  return to_utf8_lossy(text);
}

WindowState MainWindow::state() const {
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
  return {.fullscreen = false,  // the window never goes full-screen
          .minimized = ::IsIconic(window_) != 0,
          .maximized = ::IsZoomed(window_) != 0,
          .focused = ::GetForegroundWindow() == window_,
          .decorated = (style & WS_CAPTION) == WS_CAPTION,
          .resizable = (style & WS_THICKFRAME) != 0,
          .visible = ::IsWindowVisible(window_) != 0};
}

std::vector<MonitorInfo> MainWindow::monitors() const {
  std::vector<MonitorInfo> list;
  ::EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM out) -> BOOL {
        reinterpret_cast<std::vector<MonitorInfo>*>(out)->push_back(info(monitor));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&list));
  return list;
}

std::optional<MonitorInfo> MainWindow::current_monitor() const {
  return describe_monitor(info, ::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
}

std::optional<MonitorInfo> MainWindow::primary_monitor() const {
  return describe_monitor(info, ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

std::optional<MonitorInfo> MainWindow::monitor_at(PhysicalPosition point) const {
  return describe_monitor(info, ::MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONULL));
}

PhysicalPosition MainWindow::cursor_position() const {
  POINT point{};
  ::GetCursorPos(&point);
  return {point.x, point.y};
}

void MainWindow::toggle_maximize() { ::ShowWindow(window_, ::IsZoomed(window_) != 0 ? SW_RESTORE : SW_MAXIMIZE); }

}  // namespace lv::webview::webview2
