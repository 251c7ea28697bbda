#pragma once
// Files and links dragged onto the window. The window never navigates to what is dropped on it and
// never types it into a text field: the framework takes every drag that comes from outside the page and
// reports it to the page as events of the event plugin, the same on every engine:
//
//   "drag-enter", "drag-over", "drag-drop", "drag-leave"
//   payload {"paths": [absolute file paths...], "position": {"x": <css px>, "y": <css px>}}
//
// The paths are the dropped files' (a dropped link has none); "drag-over" and "drag-leave" may
// carry none. The position is in CSS pixels from the top left corner of the view.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/reply.hpp"

namespace lv::webview {

enum class DragPhase { enter, over, drop, leave };

struct CssPoint {
  double x = 0;
  double y = 0;
  bool operator==(const CssPoint&) const = default;
};

// The event name of a phase: "drag-enter" and so on.
std::string_view drag_event_name(DragPhase phase);

Json drag_payload(const std::vector<std::string>& paths, CssPoint position);

// A phase reported by the page script of an engine whose drops reach the page first (WebView2):
// the message {"drag": "<event name>", "x": <css px>, "y": <css px>}. Nothing for any other message.
struct DragMessage {
  DragPhase phase;
  CssPoint position;
};
std::optional<DragMessage> read_drag_message(std::string_view json);

// That page script: cancels the browser's own handling of every drag from outside the page (no
// navigation, no insertion into a text field) and reports each phase through `post`, a script
// expression for a function(message, files) that sends the message and the dropped File objects to
// the framework. Drags that start in the page are left alone.
std::string drop_page_script(std::string_view post);

}  // namespace lv::webview
