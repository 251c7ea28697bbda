#pragma once
// The engine's contract besides engine.hpp: what its two parts tell and do for the built-in
// plugins. The window part answers the window queries, the engine part acts on the web view.
#include <optional>
#include <string>
#include <vector>

namespace lv::webview {

struct PhysicalSize {
  int width = 0;
  int height = 0;
};

struct PhysicalPosition {
  int x = 0;
  int y = 0;
};

struct WindowState {
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool visible = true;
};

struct MonitorInfo {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
};

// A monitor the system may not name (none at a point, no primary one): described, or nothing.
template <class Describe, class Monitor>
std::optional<MonitorInfo> describe_monitor(Describe describe, Monitor monitor) {
  if (monitor == nullptr) return std::nullopt;
  return describe(monitor);
}

class WindowQueries {
 public:
  virtual ~WindowQueries() = default;
  virtual std::string label() const = 0;
  virtual double scale_factor() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  virtual PhysicalPosition inner_position() const = 0;
  virtual PhysicalPosition outer_position() const = 0;
  virtual std::string title() const = 0;
  virtual WindowState state() const = 0;
  virtual std::vector<MonitorInfo> monitors() const = 0;
  virtual std::optional<MonitorInfo> current_monitor() const = 0;  // the one the window is mostly on
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;
  virtual std::optional<MonitorInfo> monitor_at(PhysicalPosition point) const = 0;
  virtual PhysicalPosition cursor_position() const = 0;
  virtual void toggle_maximize() = 0;
};

class WebViewControl {
 public:
  virtual ~WebViewControl() = default;
  virtual void toggle_devtools() = 0;
  // Runs a script in the current page.
  virtual void run_script(const std::string& script) = 0;
};

}  // namespace lv::webview
