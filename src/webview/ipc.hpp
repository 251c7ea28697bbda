#pragma once
// The IPC between page and framework: a page posts one JSON text {"cmd":..., "args":{...}}
// and gets back one JSON text {"ok":true,"value":...} or {"ok":false,"error":"..."}.
#include <string>
#include <string_view>

#include "webview/plugin.hpp"

namespace lv::webview {

struct IpcRequest {
  std::string command;
  Json args;
};

Result<IpcRequest> parse_request(std::string_view message);
std::string encode_reply(const Reply& reply);

// The page script that defines window[page_object].invoke(name, args) -> Promise. `post` is a
// JavaScript function expression of the engine that sends one message text and returns a promise
// of the reply text.
std::string ipc_page_script(std::string_view page_object, std::string_view post);

}  // namespace lv::webview
