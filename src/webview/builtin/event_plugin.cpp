/*
 * Holds one half of each page listener, an id with its event name, while the page script holds the
 * other half, the callback filed under that id once the reply to `listen` arrives. Emits come from
 * the page through `call` or from the framework through `emit`, and both reach the private
 * `deliver`. It runs one script for each matching listener, and that script has the page's own
 * `deliver` look the callback up by id.
 */
#include "webview/builtin/event_plugin.hpp"

#include <map>

namespace lv::webview {

namespace {

class PageEvents final : public EventPlugin {
 public:
  PageEvents(std::string label, std::string_view page_object, ScriptRunner run_script)
      : label_(std::move(label)), events_object_("window." + std::string(page_object) + "Events"),
        run_script_(std::move(run_script)) {}

  std::string_view name() const override { return "event"; }

  void emit(const std::string& event, const Json& payload) override { deliver(event, payload); }

  // `unlisten` deletes the callback before it tells the framework, so a message already on its way
  // finds none and is ignored.
  std::string page_script(std::string_view page_object) const override {
    const std::string ipc = "window." + std::string(page_object);
    return R"JS((function () {
  'use strict';
  var callbacks = new Map();
  function listen(event, callback) {
    return )JS" + ipc + R"JS(.invoke('plugin:event|listen', { event: String(event) }).then(function (id) {
      callbacks.set(id, callback);
      return function unlisten() {
        callbacks.delete(id);
        return )JS" + ipc + R"JS(.invoke('plugin:event|unlisten', { event: String(event), id: id });
      };
    });
  }
  function emit(event, payload) {
    return )JS" + ipc + R"JS(.invoke('plugin:event|emit', { event: String(event), payload: payload === undefined ? null : payload });
  }
  function emitTo(target, event, payload) {
    return )JS" + ipc + R"JS(.invoke('plugin:event|emit_to',
      { target: String(target), event: String(event), payload: payload === undefined ? null : payload });
  }
  function deliver(message) {
    var callback = callbacks.get(message.id);
    if (callback) callback({ event: message.event, id: message.id, payload: message.payload });
  }
  Object.defineProperty(window, )JS" + Json(std::string(page_object) + "Events").dump() + R"JS(,
    { value: Object.freeze({ listen: listen, emit: emit, emitTo: emitTo, deliver: deliver }) });
})();
)JS";
  }

  // The listeners were the left page's: nobody would receive their events any more.
  void on_page_gone() override { listeners_.clear(); }

  Reply call(std::string_view operation, const Json& args) override {
    const auto event = args.find("event");
    // `get_ptr` yields null for a value that is not a string, so a missing, non-string or empty
    // name gets one rejection. This precedes the choice of operation, hence `unlisten` needs a
    // name too, though only its id picks the listener.
    const std::string* const event_name = event == args.end() ? nullptr : event->get_ptr<const std::string*>();
    if (event_name == nullptr || event_name->empty()) return reject("missing event name `event`");
    const std::string& name = *event_name;
    if (operation == "listen") {
      const std::uint64_t id = next_id_++;
      listeners_.emplace(id, name);
      return Json(id);
    }
    if (operation == "unlisten") {
      const auto id = args.find("id");
      if (id == args.end() || !id->is_number_unsigned()) return reject("missing listener `id`");
      listeners_.erase(id->get<std::uint64_t>());
      return Json(nullptr);
    }
    const auto payload = args.find("payload");
    const Json value = payload == args.end() ? Json(nullptr) : *payload;
    if (operation == "emit") {
      deliver(name, value);
      return Json(nullptr);
    }
    if (operation == "emit_to") {
      auto target = string_argument(args, "target");
      if (!target) return reject(std::move(target.error().text));
      // The one window is the only target there is.
      if (*target == label_) deliver(name, value);
      return Json(nullptr);
    }
    return not_supported(this->name(), operation);
  }

 private:
  // With listeners 1 and 3 on "a" and 2 on "b", an emit of "a" runs two scripts, for 1 and then 3,
  // as the map is ordered by id. The `&&` makes the script do nothing in a page without the events
  // object, and invalid UTF-8 in a payload is replaced instead of throwing.
  void deliver(const std::string& event, const Json& payload) const {
    for (const auto& [id, listened] : listeners_) {
      if (listened != event) continue;
      const Json message{{"event", event}, {"id", id}, {"payload", payload}};
      // JSON text is a valid script expression; U+2028/2029 are escaped by the dump below.
      run_script_(events_object_ + " && " + events_object_ + ".deliver(" +
                  message.dump(-1, ' ', true, Json::error_handler_t::replace) + ");");
    }
  }

  std::string label_;
  std::string events_object_;  // the page side, window[page_object + "Events"]
  ScriptRunner run_script_;
  std::map<std::uint64_t, std::string> listeners_;
  // Goes on counting when `on_page_gone` empties the table: after a page with ids 1 to 3 the next
  // one starts at 4, so an old id never names a new listener.
  std::uint64_t next_id_ = 1;
};

}  // namespace

std::unique_ptr<EventPlugin> event_plugin(std::string window_label, std::string_view page_object,
                                         ScriptRunner run_script) {
  return std::make_unique<PageEvents>(std::move(window_label), page_object, std::move(run_script));
}

}  // namespace lv::webview
