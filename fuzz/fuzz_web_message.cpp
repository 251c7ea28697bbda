// A page's call as it arrives: the web-message envelope {"id":n,"message":"<call>"} and the call
// text itself. Whatever is read stays within the nesting bound, a call within the bound that is
// well formed is not refused for its depth, and every reply is JSON that reads back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json_input.hpp"
#include "fuzz_check.hpp"
#include "json_depth.hpp"
#include "webview/ipc.hpp"
#include "webview/web_message.hpp"

namespace {

using namespace lv;

// The text as JSON, to check the bridge against: discarded when it is not one JSON text. The
// library alone would stop at a NUL byte, which no JSON text holds.
Json reference_parse(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

// The reply text is one JSON object, {"ok":true,"value":...} or {"ok":false,"error":"..."}.
void check_reply_text(const std::string& text, const Reply& reply) {
  const Json read = Json::parse(text, nullptr, false);
  LV_FUZZ_CHECK(read.is_object() && read.value("ok", !reply.has_value()) == reply.has_value());
  if (!reply) LV_FUZZ_CHECK(read["error"].is_string());
}

void check_call(std::string_view text) {
  const Result<webview::IpcRequest> request = webview::parse_request(text);
  const Json whole = reference_parse(text);
  if (request) {
    LV_FUZZ_CHECK(request->args.is_object());
    LV_FUZZ_CHECK(fuzz::json_depth(request->args) <= max_json_depth);
    LV_FUZZ_CHECK(whole.is_object() && whole["cmd"] == request->command);
    // What a command answers with its arguments reaches the page whole.
    const Reply echoed(request->args);
    const std::string reply = webview::encode_reply(echoed);
    check_reply_text(reply, echoed);
    LV_FUZZ_CHECK(Json::parse(reply)["value"] == request->args);
  } else {
    check_reply_text(webview::encode_reply(Reply(std::unexpect, request.error().text)),
                     Reply(std::unexpect, request.error().text));
    // A well-formed call object whose arguments nest within the bound is never refused.
    const bool well_formed = whole.is_object() && whole.contains("cmd") && whole["cmd"].is_string() &&
                             (!whole.contains("args") || whole["args"].is_object() || whole["args"].is_null());
    if (well_formed) LV_FUZZ_CHECK(fuzz::json_depth(whole) > max_json_depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_call(text);

  const auto message = webview::read_web_message(text);
  const Json envelope = reference_parse(text);
  if (!message) {
    // Only an envelope without a whole-number id, or one nested too deeply, goes unanswered.
    const bool has_id = envelope.is_object() && envelope.contains("id") && envelope["id"].is_number_integer();
    if (has_id) LV_FUZZ_CHECK(fuzz::json_depth(envelope) > max_json_depth + 1);
    return 0;
  }
  LV_FUZZ_CHECK(envelope.is_object() && envelope["id"] == message->id);
  if (envelope.contains("message") && envelope["message"].is_string()) {
    const std::string& call = envelope["message"].get_ref<const std::string&>();
    LV_FUZZ_CHECK(message->request.has_value() == webview::parse_request(call).has_value());
    check_call(call);
  } else {
    LV_FUZZ_CHECK(!message->request);
  }
  const Reply reply = message->request ? Reply(Json(message->request->command))
                                       : Reply(std::unexpect, message->request.error().text);
  const Json answer = Json::parse(webview::web_message_reply(message->id, reply), nullptr, false);
  LV_FUZZ_CHECK(answer.is_object() && answer["id"] == message->id && answer["reply"].is_string());
  check_reply_text(answer["reply"].get<std::string>(), reply);
  return 0;
}
