#include "webview/web_message.hpp"

#include "base/json_input.hpp"

namespace lv::webview {

std::optional<WebMessage> read_web_message(std::string_view json) {
  // The call inside is a text with a bound of its own; the envelope gets the same.
  auto parsed = parse_json(json, max_json_depth + 1);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& envelope = *parsed;
  const auto id = envelope.find("id");
  if (id == envelope.end() || !id->is_number_integer()) return std::nullopt;
  WebMessage out{.id = *id, .request = fail("a call must be one JSON text")};
  if (const auto message = envelope.find("message"); message != envelope.end() && message->is_string())
    out.request = parse_request(message->get_ref<const std::string&>());
  return out;
}

std::string web_message_reply(const Json& id, const Reply& reply) {
  const Json out = {{"id", id}, {"reply", encode_reply(reply)}};
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string web_message_post(std::string_view webview) {
  // The port is looked up once, before any page script can replace it.
  return R"JS((function (webview) {
  var pending = new Map();
  var next = 0;
  webview.addEventListener('message', function (event) {
    var data = event.data;
    var resolve = data && pending.get(data.id);
    if (!resolve) return;
    pending.delete(data.id);
    resolve(data.reply);
  });
  return function (message) {
    return new Promise(function (resolve) {
      next += 1;
      pending.set(next, resolve);
      webview.postMessage({ id: next, message: message });
    });
  };
})()JS" + std::string(webview) + ")";
}

}  // namespace lv::webview
