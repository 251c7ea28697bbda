#pragma once
// The application's one Win32 window: sized in logical pixels for its monitor's DPI, with a
// minimum size, telling when it gets the keyboard and when the session ends, and the read-only queries that pages may make
// about it.
#include <windows.h>

#include <functional>
#include <string>

#include "webview/app_config.hpp"
#include "webview/window_queries.hpp"

namespace lv::webview::webview2 {

class MainWindow : public WindowQueries {
 public:
  struct Events {
    std::function<void(RECT client)> resized;  // the client area changed size (device pixels)
    std::function<void()> moved;
    std::function<void()> focused;             // activated or given the focus: the keyboard is ours
    std::function<void()> destroyed;           // the window is going; the loop should end
    // The user's session ends: the system may end the process as soon as this returns.
    std::function<void()> session_ending;
  };

  // `class_name` names the window class this program registers for it.
  MainWindow(const WindowSettings& settings, std::wstring class_name, Events events)
      : settings_(settings), class_name_(std::move(class_name)), events_(std::move(events)) {}
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow() override;

  // Creates and shows the window where the system places it. An Error when it cannot be made.
  Result<void> open();
  HWND handle() const { return window_; }
  RECT client_rect() const;
  // Whether the window is the active one of its thread (it has the keyboard, or a child has it).
  bool active() const { return window_ != nullptr && ::GetActiveWindow() == window_; }
  void close();
  // Brings the window to the front with the keyboard, restored if it was minimised; false when
  // there is no window any more.
  bool present();

  // WindowQueries
  std::string label() const override { return settings_.label; }
  double scale_factor() const override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override;
  std::string title() const override;
  WindowState state() const override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<MonitorInfo> current_monitor() const override;
  std::optional<MonitorInfo> primary_monitor() const override;
  std::optional<MonitorInfo> monitor_at(PhysicalPosition point) const override;
  PhysicalPosition cursor_position() const override;
  void toggle_maximize() override;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  // The outer size of a window whose client area is `logical` at `dpi`.
  SIZE outer_for(LogicalSize logical, UINT dpi) const;

  const WindowSettings& settings_;
  std::wstring class_name_;
  Events events_;
  HWND window_ = nullptr;
};

}  // namespace lv::webview::webview2
