#pragma once
// Events between the page and the framework: a page listens for an event by name and receives every
// emit of that name, from itself or the framework. The page side is window[page_object + "Events"], beside
// the IPC's window[page_object].
#include <functional>
#include <memory>
#include <string>

#include "webview/plugin.hpp"

namespace lv::webview {

// Runs a script in the window's current page.
using ScriptRunner = std::function<void(const std::string& script)>;

// The framework's side of the events: it reports what happens to the window (a drop) to
// the page's listeners, as an emit of the page would.
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  virtual void emit(const std::string& event, const Json& payload) = 0;
};

class EventPlugin : public Plugin, public EventEmitter {};

std::unique_ptr<EventPlugin> event_plugin(std::string window_label, std::string_view page_object, ScriptRunner run_script);

}  // namespace lv::webview
