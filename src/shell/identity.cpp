/*
 * Hands the framework the application's name, version and identifier, and one name shared by page
 * object and message channel.
 */
#include "shell/identity.hpp"

namespace lv::shell {

webview::Identity identity() {
  bridge::AppHandle app = app_handle();
  return {.product_name = std::move(app.product_name), .version = app.version, .identifier = std::string(identifier)};
}

webview::BridgeNames bridge_names() { return {.page_object = "lumenvale", .message_handler = "lumenvale"}; }

}  // namespace lv::shell
