#include "webview/ipc.hpp"

#include "base/json_input.hpp"

namespace lv::webview {

Result<IpcRequest> parse_request(std::string_view message) {
  // The call object holds the arguments, which may nest as deep as the bound allows.
  if (!nests_within(message, max_json_depth + 1))
    return fail("the arguments of a call may nest arrays and objects at most " + std::to_string(max_json_depth) +
                " levels deep");
  auto parsed = parse_json(message, max_json_depth + 1);
  if (!parsed || !parsed->is_object()) return fail("a call must be one JSON object");
  Json& value = *parsed;
  const auto cmd = value.find("cmd");
  if (cmd == value.end() || !cmd->is_string()) return fail("a call must name its command in \"cmd\"");
  IpcRequest request{.command = cmd->get<std::string>(), .args = Json::object()};
  if (const auto args = value.find("args"); args != value.end() && !args->is_null()) {
    if (!args->is_object()) return fail("the arguments of " + quote_prefix(request.command) + " must be a JSON object");
    request.args = std::move(*args);
  }
  return request;
}

std::string encode_reply(const Reply& reply) {
  // The envelope is written around the value's own text, so the value is not copied into it first.
  // Text that is not valid UTF-8 reaches the page with U+FFFD rather than failing the reply.
  const auto text = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
  if (reply) return R"({"ok":true,"value":)" + text(*reply) + "}";
  return R"({"ok":false,"error":)" + text(Json(reply.error())) + "}";
}

std::string ipc_page_script(std::string_view page_object, std::string_view post) {
  return R"JS((function () {
  'use strict';
  var name = )JS" + Json(std::string(page_object)).dump() + R"JS(;
  if (window[name]) return;
  var post = )JS" + std::string(post) + R"JS(;
  // One promise a call: the reply's own, settled by the reply's envelope.
  function settle(text) {
    var reply = JSON.parse(text);
    if (reply.ok) return reply.value;
    throw reply.error;
  }
  function lost(e) {
    throw String(e && e.message ? e.message : e);
  }
  function invoke(cmd, args) {
    try {
      return post(JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args })).then(settle, lost);
    } catch (e) {
      return Promise.reject(String(e));
    }
  }
  Object.defineProperty(window, name, { value: Object.freeze({ invoke: invoke }) });
})();
)JS";
}

}  // namespace lv::webview
