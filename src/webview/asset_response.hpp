#pragma once
// What the engines answer when a page asks for an address on the application's own origin.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "webview/app_config.hpp"

namespace lv::webview {

struct AssetResponse {
  int status = 404;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The asset for `uri`, with its content type and, on an HTML document, the content policy; 404
// with no body for an address of another origin or a path that names no asset.
AssetResponse asset_response(const AppContext& config, std::string_view app_origin, std::string_view uri);

}  // namespace lv::webview
