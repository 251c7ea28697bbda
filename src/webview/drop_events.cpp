/*
 * Translates drags between a phase, its event name and the message a page script sends.
 * `drop_page_script` yields the script that reports each drag, `read_drag_message` turns such a
 * report back into a phase and position, and `drag_event_name` with `drag_payload` give the name
 * and content of an event. The names written in the script must match the `names` table, or their
 * reports are discarded.
 */
#include "webview/drop_events.hpp"

#include <array>
#include <cmath>

#include "base/json_input.hpp"

namespace lv::webview {

namespace {

constexpr std::array<std::pair<DragPhase, std::string_view>, 4> names{{{DragPhase::enter, "drag-enter"},
                                                                       {DragPhase::over, "drag-over"},
                                                                       {DragPhase::drop, "drag-drop"},
                                                                       {DragPhase::leave, "drag-leave"}}};

// Whole numbers are accepted as well as fractions; a missing, non-numeric or infinite value gives
// nothing.
std::optional<double> coordinate(const Json& message, const char* key) {
  const auto it = message.find(key);
  if (it == message.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::string_view drag_event_name(DragPhase phase) {
  for (const auto& [known, name] : names)
    if (known == phase) return name;
  return {};
}

// Without paths the field is still there, as an empty array.
Json drag_payload(const std::vector<std::string>& paths, CssPoint position) {
  return Json{{"paths", paths}, {"position", {{"x", position.x}, {"y", position.y}}}};
}

std::optional<DragMessage> read_drag_message(std::string_view json) {
  // The message is flat; anything nested deeper is no drag report.
  const auto parsed = parse_json(json, 1);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& message = *parsed;
  const auto drag = message.find("drag");
  const std::string* wanted = drag == message.end() ? nullptr : drag->get_ptr<const std::string*>();
  if (wanted == nullptr) return std::nullopt;
  const auto x = coordinate(message, "x");
  const auto y = coordinate(message, "y");
  if (!x || !y) return std::nullopt;
  // A report of "drag-over" with x 10 and y 20 becomes `over` at (10, 20); a name outside the
  // table gives nothing.
  for (const auto& [phase, name] : names)
    if (name == *wanted) return DragMessage{.phase = phase, .position = {*x, *y}};
  return std::nullopt;
}

// `depth` counts elements entered and not yet left. Crossing into a child fires its enter before
// the parent's leave, so the count goes 1, 2, 1 and nothing is reported; the last leave brings 0
// and reports once. A drop resets it, as no leave follows. Cancelling `dragover` is what lets the
// browser fire `drop` at all.
std::string drop_page_script(std::string_view post) {
  return R"JS((function (post) {
  'use strict';
  // Every drag that does not start in the page itself is the framework's.
  var inside = false;
  function fromOutside(event) {
    return !inside && !!event.dataTransfer;
  }
  function report(name, event, files) {
    post({ drag: name, x: event.clientX, y: event.clientY }, files || []);
  }
  // Enter and leave fire for every element crossed; the window is entered once and left once.
  var depth = 0;
  window.addEventListener('dragstart', function () { inside = true; }, true);
  window.addEventListener('dragend', function () { inside = false; }, true);
  window.addEventListener('dragenter', function (event) {
    if (!fromOutside(event)) return;
    event.preventDefault();
    if (depth++ === 0) report('drag-enter', event);
  }, true);
  window.addEventListener('dragover', function (event) {
    if (!fromOutside(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    report('drag-over', event);
  }, true);
  window.addEventListener('dragleave', function (event) {
    if (!fromOutside(event)) return;
    if (--depth > 0) return;
    depth = 0;
    report('drag-leave', event);
  }, true);
  window.addEventListener('drop', function (event) {
    if (!fromOutside(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    depth = 0;
    report('drag-drop', event, Array.prototype.slice.call(event.dataTransfer.files || []));
  }, true);
})()JS" + std::string(post) + ");\n";
}

}  // namespace lv::webview
