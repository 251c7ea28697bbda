#pragma once
// The IPC over an engine's web messages, which carry no reply of their own: a page
// posts {"id": n, "message": "<call text>"} and gets {"id": n, "reply": "<reply text>"} back.
#include <optional>
#include <string>
#include <string_view>

#include "webview/ipc.hpp"

namespace lv::webview {

struct WebMessage {
  Json id;
  Result<IpcRequest> request;  // an Error is answered to the page as the call's failure
};

// Nothing for a message that is not a call of the IPC (no numeric id): it has no one to answer.
std::optional<WebMessage> read_web_message(std::string_view json);

std::string web_message_reply(const Json& id, const Reply& reply);

// The page script's post function for such an engine: `webview` is a script expression for the
// engine's message port (postMessage, and 'message' events whose data is the reply object).
std::string web_message_post(std::string_view webview);

}  // namespace lv::webview
