#pragma once
// The application's identity, fixed when the program is built.
#include <string_view>

#include "bridge/app_handle.hpp"
#include "webview/app_config.hpp"

namespace lv::shell {

inline constexpr std::string_view product_name = "Lumenvale";
inline constexpr std::string_view identifier = "com.lumenvale.pos";

// How the pages reach the shell: window.lumenvale.invoke(...), over WebKit's "lumenvale" channel.
inline webview::BridgeNames bridge_names() { return {.page_object = "lumenvale", .message_handler = "lumenvale"}; }

inline bridge::AppHandle app_handle() {
  return {.product_name = std::string(product_name), .version = {.major = 0, .minor = 1, .patch = 1}};
}

}  // namespace lv::shell
