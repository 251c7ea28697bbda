#include "webview/asset_response.hpp"

#include "webview/origin.hpp"

namespace lv::webview {

AssetResponse asset_response(const AppContext& config, std::string_view app_origin, std::string_view uri) {
  // Only the app's own host is served; any other host is a foreign origin.
  if (origin_of(uri) != app_origin) return {.status = 404, .reason = "Not Found"};
  std::optional<Asset> asset = config.assets(path_of(uri));
  if (!asset) return {.status = 404, .reason = "Not Found"};
  AssetResponse response{.status = 200, .reason = "OK", .headers = {{"Content-Type", asset->content_type}}};
  if (asset->content_type == "text/html") response.headers.emplace_back("Content-Security-Policy", config.content_policy);
  response.body = std::move(asset->bytes);
  return response;
}

}  // namespace lv::webview
