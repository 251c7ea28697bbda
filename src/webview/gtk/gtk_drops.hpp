#pragma once
// Drags from outside the page onto the WebKitGTK view: taken from WebKit before it sees them, so
// the view never navigates to a dropped file or link and never types one into a text field, and
// reported as the drag phases of drop_events.hpp. Drags that start inside the page stay WebKit's.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "webview/drop_events.hpp"

namespace lv::webview::gtk {

class Drops {
 public:
  using Report = std::function<void(DragPhase phase, const std::vector<std::string>& paths, CssPoint position)>;

  // Connects to the view's drag signals ahead of WebKit's own handlers; `view` outlives this.
  Drops(WebKitWebView* view, Report report);
  ~Drops();
  Drops(const Drops&) = delete;
  Drops& operator=(const Drops&) = delete;

 private:
  gboolean on_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time);
  void on_leave(GtkWidget*, GdkDragContext* context, guint time);
  gboolean on_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time);
  void on_data(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint info, guint time);

  bool from_outside(GdkDragContext* context) const;
  CssPoint css(gint x, gint y) const;
  void begin(GdkDragContext* context, CssPoint at, guint time);
  // The outside drag is at (x, y): a leave about to be reported is not, and a new drag begins.
  CssPoint track(GdkDragContext* context, gint x, gint y, guint time);
  void finish_drop(guint time);
  void cancel_pending_leave();
  void reset();

  WebKitWebView* view_;
  Report report_;
  GdkDragContext* drag_ = nullptr;  // the outside drag over the view, while there is one
  bool waiting_for_paths_ = false;  // its file list was asked for and has not come yet
  bool entered_ = false;
  bool dropped_ = false;
  std::vector<std::string> paths_;
  CssPoint position_;
  guint pending_leave_ = 0;  // idle source that reports the leave unless a drop follows at once
};

}  // namespace lv::webview::gtk
