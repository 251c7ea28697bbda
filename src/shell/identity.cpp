#include "shell/identity.hpp"

namespace lv::shell {

webview::Identity identity() {
  return {.product_name = std::string(product_name),
          .version = {.major = build::version_major, .minor = build::version_minor, .patch = build::version_patch},
          .identifier = std::string(identifier)};
}

bridge::AppHandle app_handle() {
  webview::Identity id = identity();
  return {.product_name = std::move(id.product_name), .version = std::move(id.version)};
}

webview::BridgeNames bridge_names() { return {.page_object = "lumenvale", .message_handler = "lumenvale"}; }

}  // namespace lv::shell
