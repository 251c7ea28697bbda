/*
 * Checks both directions of the drag traffic between page and app: a phase, paths and a position
 * become an event name and a JSON payload, and a message posted by the page is read back into a
 * phase and a position. The C++ functions are called directly. The page script is text, so Node
 * runs it against a small window object, where drags are fired by hand and everything the script
 * posts is collected for comparison.
 */
#include "webview/drop_events.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "support/node_script.hpp"

namespace lv::webview {
namespace {

TEST(DropEvents, NamesAndPayload) {
  EXPECT_EQ(drag_event_name(DragPhase::enter), "drag-enter");
  EXPECT_EQ(drag_event_name(DragPhase::over), "drag-over");
  EXPECT_EQ(drag_event_name(DragPhase::drop), "drag-drop");
  EXPECT_EQ(drag_event_name(DragPhase::leave), "drag-leave");
  // Comparing the dumped text also fixes its form: the umlaut stays a plain character instead of
  // an escape, and coordinates are written as floating point, so 300 comes out as 300.0.
  EXPECT_EQ(drag_payload({"/home/ann/Logo \u00fc.png", "/tmp/a b"}, {12.5, 300}).dump(),
            R"({"paths":["/home/ann/Logo ü.png","/tmp/a b"],"position":{"x":12.5,"y":300.0}})");
  EXPECT_EQ(drag_payload({}, {0, 0}).dump(), R"({"paths":[],"position":{"x":0.0,"y":0.0}})");
}

TEST(DropEvents, ReadsOnlyWellFormedDragReports) {
  struct Case {
    const char* message;
    std::optional<DragPhase> phase;
  };
  // An unknown flat field such as "extra" does not spoil a report, but both coordinates must be
  // present as numbers: the string "1" and a missing x are turned down. The name has to be one of
  // the full event names, so "drop" alone is refused.
  const Case cases[] = {
      {R"({"drag":"drag-drop","x":3,"y":4.5})", DragPhase::drop},
      {R"({"drag":"drag-enter","x":-1,"y":0,"extra":true})", DragPhase::enter},
      {R"({"drag":"drag-over","x":0,"y":0})", DragPhase::over},
      {R"({"drag":"drag-leave","x":0,"y":0})", DragPhase::leave},
      {R"({"drag":"drop","x":0,"y":0})", std::nullopt},
      {R"({"drag":"drag-drop","x":"1","y":0})", std::nullopt},
      {R"({"drag":"drag-drop","y":0})", std::nullopt},
      {R"({"drag":"drag-drop","x":0,"y":0,"paths":["/etc/passwd"]})", std::nullopt},  // nested: not a report
      {R"({"id":1,"message":"{}"})", std::nullopt},
      {R"(["drag-drop"])", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto read = read_drag_message(c.message);
    // Stops the test on a mismatch, so the phase below is only dereferenced when both sides have
    // one.
    ASSERT_EQ(read.has_value(), c.phase.has_value()) << c.message;
    if (read) {
      EXPECT_EQ(read->phase, *c.phase) << c.message;
    }
  }
  EXPECT_EQ(read_drag_message(R"({"drag":"drag-drop","x":3,"y":4.5})")->position, (CssPoint{3, 4.5}));
}

#ifndef _WIN32
// The page script in a stand-in window, run by Node (not under Wine): which drags it takes from the
// browser and what it posts.
TEST(DropEvents, PageScriptTakesDragsFromOutsideAndPostsEachPhaseOnce) {
  // The window keeps only listeners registered for the capture phase, so a script listening any
  // other way would post nothing here. The function given to drop_page_script takes the place of
  // the engine's post call and records each message with its files.
  const std::string page = R"JS(
const listeners = {};
const posts = [];
global.window = { addEventListener(type, fn, capture) { if (capture) (listeners[type] ||= []).push(fn); } };
)JS" + drop_page_script("(function (message, files) { posts.push([message, files]); })") + R"JS(
function fire(type, types, files) {
  const event = { clientX: 10, clientY: 20, prevented: false, stopped: false,
    dataTransfer: { types, files: files || [], dropEffect: 'none' },
    preventDefault() { this.prevented = true; }, stopImmediatePropagation() { this.stopped = true; } };
  for (const fn of listeners[type] || []) fn(event);
  return event;
}
const seen = {};
seen.enter = fire('dragenter', ['Files']).prevented;
fire('dragenter', ['Files']);   // into an element inside the window
fire('dragleave', ['Files']);   // and out of it again: still in the window
const over = fire('dragover', ['Files']);
seen.over = [over.prevented, over.dataTransfer.dropEffect];
const drop = fire('drop', ['Files'], ['F1', 'F2']);
seen.drop = [drop.prevented, drop.stopped];
fire('dragenter', ['text/uri-list', 'text/plain']);   // a link, taken back
fire('dragleave', ['text/uri-list', 'text/plain']);
seen.text = fire('dragover', ['text/plain']).prevented;   // plain text from outside too
fire('dragstart', ['text/uri-list']);                     // a drag from the page itself
seen.inside = [fire('dragover', ['text/uri-list']).prevented, fire('drop', ['text/uri-list']).prevented];
fire('dragend', []);
console.log(JSON.stringify({ seen, posts }));
)JS";
  const Json out = Json::parse(lv::testing::run_in_node(page, "drop_page_script.js"));
  EXPECT_EQ(out["seen"], Json::parse(R"({"enter":true,"over":[true,"copy"],"drop":[true,true],"text":true,
                                          "inside":[false,false]})"));
  // Twelve fired events leave six posts. The second dragenter and its dragleave cancel out, the
  // drop ends the first drag so that the link's dragenter is reported anew, and nothing is posted
  // between dragstart and dragend.
  EXPECT_EQ(out["posts"], Json::parse(R"([
    [{"drag":"drag-enter","x":10,"y":20},[]],
    [{"drag":"drag-over","x":10,"y":20},[]],
    [{"drag":"drag-drop","x":10,"y":20},["F1","F2"]],
    [{"drag":"drag-enter","x":10,"y":20},[]],
    [{"drag":"drag-leave","x":10,"y":20},[]],
    [{"drag":"drag-over","x":10,"y":20},[]]])"));
}
#endif

}  // namespace
}  // namespace lv::webview
