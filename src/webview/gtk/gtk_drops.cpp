#include "webview/gtk/gtk_drops.hpp"

#include <utility>

#include "webview/gtk/gobject.hpp"

namespace lv::webview::gtk {

namespace {

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers(GdkDragContext* context, GdkAtom target) {
  for (GList* item = gdk_drag_context_list_targets(context); item != nullptr; item = item->next)
    if (GDK_POINTER_TO_ATOM(item->data) == target) return true;
  return false;
}

// The local files among the dropped addresses, as absolute paths; links have none.
std::vector<std::string> file_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  const Owned<gchar*, g_strfreev> uris(gtk_selection_data_get_uris(data));
  if (!uris) return paths;
  for (gchar** uri = uris.get(); *uri != nullptr; ++uri) {
    const Owned<gchar, g_free> path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path && g_path_is_absolute(path.get())) paths.emplace_back(path.get());
  }
  return paths;
}

}  // namespace

Drops::Drops(WebKitWebView* view, Report report) : view_(view), report_(std::move(report)) {
  // Connected before WebKit's class handlers run: a handled motion or drop stops the emission,
  // and the others are stopped by name.
  connect<&Drops::on_motion>(view_, "drag-motion", this);
  connect<&Drops::on_leave>(view_, "drag-leave", this);
  connect<&Drops::on_drop>(view_, "drag-drop", this);
  connect<&Drops::on_data>(view_, "drag-data-received", this);
}

Drops::~Drops() { cancel_pending_leave(); }

bool Drops::from_outside(GdkDragContext* context) const {
  return gtk_drag_get_source_widget(context) != GTK_WIDGET(view_);
}

CssPoint Drops::css(gint x, gint y) const {
  const double zoom = webkit_web_view_get_zoom_level(view_);
  const double scale = zoom > 0 ? zoom : 1.0;
  return {x / scale, y / scale};
}

void Drops::begin(GdkDragContext* context, CssPoint at, guint time) {
  reset();
  drag_ = context;
  position_ = at;
  if (offers(context, uri_list())) {
    // The enter is reported once the file list is here, so that it names the files.
    waiting_for_paths_ = true;
    gtk_drag_get_data(GTK_WIDGET(view_), context, uri_list(), time);
  } else {
    entered_ = true;
    report_(DragPhase::enter, paths_, position_);
  }
}

CssPoint Drops::track(GdkDragContext* context, gint x, gint y, guint time) {
  cancel_pending_leave();
  const CssPoint at = css(x, y);
  if (context != drag_) begin(context, at, time);
  return at;
}

gboolean Drops::on_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time) {
  if (!from_outside(context)) return FALSE;
  const CssPoint at = track(context, x, y, time);
  // Accepted as a copy, so that the source lets go of it here and the drop is ours to report.
  const GdkDragAction offered = gdk_drag_context_get_actions(context);
  gdk_drag_status(context, (offered & GDK_ACTION_COPY) != 0 ? GDK_ACTION_COPY : gdk_drag_context_get_suggested_action(context),
                  time);
  if (entered_ && at != position_) report_(DragPhase::over, paths_, at);
  position_ = at;
  return TRUE;
}

void Drops::on_leave(GtkWidget*, GdkDragContext* context, guint) {
  if (!from_outside(context)) return;
  g_signal_stop_emission_by_name(view_, "drag-leave");
  if (context != drag_ || dropped_) return;
  // GTK also sends a leave just before the drop: only a leave that no drop follows is reported.
  cancel_pending_leave();
  pending_leave_ = g_idle_add(
      [](gpointer self) -> gboolean {
        auto* drops = static_cast<Drops*>(self);
        drops->pending_leave_ = 0;
        if (drops->entered_) drops->report_(DragPhase::leave, {}, drops->position_);
        drops->reset();
        return G_SOURCE_REMOVE;
      },
      this);
}

gboolean Drops::on_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time) {
  if (!from_outside(context)) return FALSE;
  position_ = track(context, x, y, time);
  dropped_ = true;
  if (!waiting_for_paths_) finish_drop(time);
  return TRUE;
}

void Drops::on_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time) {
  if (!from_outside(context)) return;
  g_signal_stop_emission_by_name(view_, "drag-data-received");
  if (context != drag_ || !waiting_for_paths_) return;
  waiting_for_paths_ = false;
  paths_ = file_paths(data);
  if (!entered_) {
    entered_ = true;
    report_(DragPhase::enter, paths_, position_);
  }
  if (dropped_) finish_drop(time);
}

void Drops::finish_drop(guint time) {
  GdkDragContext* context = drag_;
  if (!entered_) report_(DragPhase::enter, paths_, position_);
  report_(DragPhase::drop, paths_, position_);
  reset();
  // Nothing is to be deleted at the source: the files were only looked at.
  gtk_drag_finish(context, TRUE, FALSE, time);
}

void Drops::cancel_pending_leave() {
  if (pending_leave_ != 0) g_source_remove(std::exchange(pending_leave_, 0));
}

void Drops::reset() {
  drag_ = nullptr;
  waiting_for_paths_ = false;
  entered_ = false;
  dropped_ = false;
  paths_.clear();
}

}  // namespace lv::webview::gtk
