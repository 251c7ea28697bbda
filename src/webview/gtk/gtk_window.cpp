/*
 * Runs the application's one GTK toplevel and answers queries about it in physical pixels. open()
 * must come first, as it sets window_ and content_, on which the rest relies; present() and
 * close() also cope with a window already gone. GTK works in logical units, so the geometry
 * queries multiply by the integer scale factor and monitor_at() divides by it. Destroying the
 * window quits the main loop and sets window_ back to null.
 */
#include "webview/gtk/gtk_window.hpp"

#include "webview/gtk/gobject.hpp"
#include "webview/window_fit.hpp"

namespace lv::webview::gtk {

namespace {

// The icon as a pixbuf over the built-in bytes (no copy); null unless the bytes fill the square.
Object<GdkPixbuf> icon_pixbuf(const WindowIcon& icon) {
  constexpr std::size_t bytes_per_pixel = 4;
  const auto side = static_cast<std::size_t>(icon.side);
  // The sign is tested first, since a negative side turns into a huge unsigned number. A side of
  // 32 needs exactly 32 * 32 * 4 = 4096 bytes, in rows 32 * 4 = 128 bytes apart.
  if (icon.side <= 0 || icon.rgba.size() != side * side * bytes_per_pixel) return nullptr;
  // GBytes only points at icon.rgba, so that memory must outlive every use of the pixbuf. The
  // pixbuf holds its own reference to the GBytes, so ours may be dropped on return.
  const Owned<GBytes, g_bytes_unref> pixels(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
  return adopt(gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon.side, icon.side,
                                         static_cast<int>(side * bytes_per_pixel)));
}

// Each monitor is converted with its own scale: an area of 1920 x 1080 at scale 2 is reported as
// 3840 x 2160.
MonitorInfo info(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {.name = model != nullptr ? model : "",
          .position = {area.x * scale, area.y * scale},
          .size = {area.width * scale, area.height * scale},
          .scale_factor = static_cast<double>(scale)};
}

// The work area of the monitor the window opens on (the primary one, else the first).
std::optional<GdkRectangle> work_area() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A display may have no primary monitor configured, and GDK then returns null.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle area{};
  // Left in logical pixels, the unit of the window settings it is compared with.
  gdk_monitor_get_workarea(monitor, &area);
  return area;
}

}  // namespace

void MainWindow::open(GtkWidget* content, const WindowIcon& icon) {
  const WindowSettings& w = settings_;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  content_ = content;
  gtk_window_set_title(GTK_WINDOW(window_), w.title.c_str());
  // On a screen smaller than the window's size (a till's 1366 x 768) it opens fitted to the work
  // area, so that nothing of the page starts off-screen.
  LogicalSize size = w.inner_size;
  // With no display or monitor to ask, the configured size stands.
  if (const auto area = work_area()) {
    size = fit_to_work_area(w.inner_size, w.min_inner_size, {area->width, area->height});
    // A window manager fits a maximised window to the work area with its frame; without one the
    // size alone does.
    if (size.width != w.inner_size.width || size.height != w.inner_size.height) {
      gtk_window_move(GTK_WINDOW(window_), area->x, area->y);
      gtk_window_maximize(GTK_WINDOW(window_));
    }
  }
  // Used when the window is first shown, so it has to be set before show().
  gtk_window_set_default_size(GTK_WINDOW(window_), size.width, size.height);
  gtk_window_set_resizable(GTK_WINDOW(window_), w.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), w.decorated);
  // The window takes its own reference to the pixbuf. An icon of the wrong size is skipped and the
  // window still opens.
  if (const Object<GdkPixbuf> pixbuf = icon_pixbuf(icon)) gtk_window_set_icon(GTK_WINDOW(window_), pixbuf.get());
  GdkGeometry hints{};
  hints.min_width = w.min_inner_size.width;
  hints.min_height = w.min_inner_size.height;
  // The flag names the minimum size alone, so the zeroes in the other fields of hints are ignored.
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  // The window now owns the content and destroys it with itself, so content_ is usable only while
  // window_ is.
  gtk_container_add(GTK_CONTAINER(window_), content_);
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // Clears window_ on destruction, which is what present() and close() test. GTK keeps the address
  // of the field, so this object must stay in place as long as the window lives.
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_widget_destroyed), &window_);
  // A barcode scanner types like a keyboard: whenever the window is activated, its keys go to the
  // page, where the element that had the focus before keeps it.
  connect<&MainWindow::on_focus_in>(window_, "focus-in-event", this);
}

// Returning TRUE would stop GTK's default handler, which passes the focus on to the window's focus
// widget.
gboolean MainWindow::on_focus_in(GtkWidget*, GdkEvent*) {
  if (!gtk_widget_has_focus(content_)) gtk_widget_grab_focus(content_);
  return FALSE;  // the window's own handling goes on
}

void MainWindow::focus_content() {
  // An inactive window needs nothing here, because on_focus_in() grabs the focus once it is
  // activated.
  if (gtk_window_is_active(GTK_WINDOW(window_)) != 0) gtk_widget_grab_focus(content_);
}

// Returns at once, without a nested loop as gtk_dialog_run() would start; the window closes later,
// from the response handler.
void MainWindow::close_with_message(const std::string& title, const std::string& text) {
  // The dialog blocks input to the window, and goes with it if the window is destroyed first.
  const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  // The text goes through "%s" because GTK takes a printf format here, and a message may contain a
  // percent sign.
  GtkWidget* dialog =
      gtk_message_dialog_new(GTK_WINDOW(window_), flags, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  // Any answer, the Close button or the dialog's own close, ends the app.
  connect<&MainWindow::on_message_answered>(dialog, "response", this);
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

// GTK also sends a response when the dialog is closed from its frame, so the response code does
// not matter. The dialog goes first, as closing the window would destroy it too.
void MainWindow::on_message_answered(GtkDialog* dialog, gint) {
  gtk_widget_destroy(GTK_WIDGET(dialog));
  close();
}

void MainWindow::show() {
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

bool MainWindow::present() {
  if (window_ == nullptr) return false;
  gtk_window_deiconify(GTK_WINDOW(window_));
  // No event time is at hand here, so a window manager that guards against focus stealing may not
  // raise the window.
  gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
  return true;
}

// The "destroy" handlers run within this call, so window_ is null afterwards and a second close()
// does nothing.
void MainWindow::close() {
  if (window_ != nullptr) gtk_widget_destroy(window_);
}

double MainWindow::scale_factor() const { return scale(); }

// Measures the content, so the window's title bar and borders are left out.
PhysicalSize MainWindow::inner_size() const {
  return {gtk_widget_get_allocated_width(content_) * scale(), gtk_widget_get_allocated_height(content_) * scale()};
}

PhysicalSize MainWindow::outer_size() const {
  const GdkRectangle frame = frame_extents();
  return {frame.width * scale(), frame.height * scale()};
}

PhysicalPosition MainWindow::inner_position() const {
  int x = 0;
  int y = 0;
  // Until the content has a GDK window, the position stays 0, 0.
  if (GdkWindow* gdk = gtk_widget_get_window(content_); gdk != nullptr) gdk_window_get_origin(gdk, &x, &y);
  return {x * scale(), y * scale()};
}

PhysicalPosition MainWindow::outer_position() const {
  const GdkRectangle frame = frame_extents();
  return {frame.x * scale(), frame.y * scale()};
}

std::string MainWindow::title() const {
  const char* title = gtk_window_get_title(GTK_WINDOW(window_));
  return title != nullptr ? title : "";
}

WindowState MainWindow::state() const {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  // Before the window is realized there are no flags, so fullscreen, minimized and maximized read
  // as false.
  const GdkWindowState flags = gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState{};
  return {.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0,
          .minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0,
          .maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0,
          .focused = gtk_window_is_active(GTK_WINDOW(window_)) != 0,
          .decorated = gtk_window_get_decorated(GTK_WINDOW(window_)) != 0,
          .resizable = gtk_window_get_resizable(GTK_WINDOW(window_)) != 0,
          .visible = gtk_widget_get_visible(window_) != 0};
}

std::vector<MonitorInfo> MainWindow::monitors() const {
  GdkDisplay* display = gtk_widget_get_display(window_);
  std::vector<MonitorInfo> list;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) list.push_back(info(gdk_display_get_monitor(display, i)));
  return list;
}

std::optional<MonitorInfo> MainWindow::current_monitor() const {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (gdk == nullptr) return std::nullopt;
  return describe_monitor(info, gdk_display_get_monitor_at_window(gtk_widget_get_display(window_), gdk));
}

std::optional<MonitorInfo> MainWindow::primary_monitor() const {
  return describe_monitor(info, gdk_display_get_primary_monitor(gtk_widget_get_display(window_)));
}

std::optional<MonitorInfo> MainWindow::monitor_at(PhysicalPosition point) const {
  GdkDisplay* display = gtk_widget_get_display(window_);
  // The division drops the remainder: at scale 2, x = 2561 asks for logical 1280.
  return describe_monitor(info, gdk_display_get_monitor_at_point(display, point.x / scale(), point.y / scale()));
}

PhysicalPosition MainWindow::cursor_position() const {
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0;
  int y = 0;
  // A seat without a pointer gives 0, 0.
  if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
  return {x * scale(), y * scale()};
}

// The window manager carries this out later, so state() may still give the old value right after.
void MainWindow::toggle_maximize() {
  if (gtk_window_is_maximized(GTK_WINDOW(window_)))
    gtk_window_unmaximize(GTK_WINDOW(window_));
  else
    gtk_window_maximize(GTK_WINDOW(window_));
}

// Includes the window manager's frame, in logical root coordinates; all zero before the window is
// realized.
GdkRectangle MainWindow::frame_extents() const {
  GdkRectangle frame{};
  if (GdkWindow* gdk = gtk_widget_get_window(window_); gdk != nullptr) gdk_window_get_frame_extents(gdk, &frame);
  return frame;
}

}  // namespace lv::webview::gtk
