#pragma once
// The application's one GTK window: sized in logical pixels with a minimum size, holding the web
// view as its only child, which takes the keyboard whenever the window gets it; a final message
// before it closes; and the read-only queries that pages may make about it.
#include <gtk/gtk.h>

#include "webview/app_config.hpp"
#include "webview/window_queries.hpp"

namespace lv::webview::gtk {

class MainWindow final : public WindowQueries {
 public:
  explicit MainWindow(const WindowSettings& settings) : settings_(settings) {}
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window around `content` (the web view); closing it ends the loop.
  void open(GtkWidget* content, const WindowIcon& icon);
  void show();
  // Brings the window to the front with the keyboard, restored if it was minimised; false when
  // there is no window any more.
  bool present();
  void close();
  // Gives the keyboard to the content if the window has it now.
  void focus_content();
  // Shows a modal error message over the window; once it is dismissed, the window closes.
  void close_with_message(const std::string& title, const std::string& text);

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
  int scale() const { return gtk_widget_get_scale_factor(window_); }
  GdkRectangle frame_extents() const;
  gboolean on_focus_in(GtkWidget*, GdkEvent*);
  void on_message_answered(GtkDialog* dialog, gint);

  const WindowSettings& settings_;
  GtkWidget* window_ = nullptr;   // owned by GTK as a toplevel until destroyed
  GtkWidget* content_ = nullptr;  // owned by the window
};

}  // namespace lv::webview::gtk
