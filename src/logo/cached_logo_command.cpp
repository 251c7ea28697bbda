// The logo command through the logo cache, by the standard rules of a private HTTP cache.
#include <memory>

#include "logo/http_address.hpp"
#include "logo/logo_command.hpp"
#include "platform/files.hpp"

namespace lv::logo {

std::expected<std::string, std::string> rasterize_logo_cached(std::string_view url, const LogoCache& cache,
                                                              const FetchLimits& limits,
                                                              const EnvironmentLookup& environment) {
  const auto address = parse_http_address(url);
  // A user name and password would be kept in the clear; an address that does not parse fails
  // as it always did.
  if (!address || address->has_user_info) return rasterize_logo_from(url, limits, environment);
  const std::string& key = address->url;

  std::optional<LogoCacheEntry> kept = cache.find(key);
  const SystemTime now = cache.now();
  if (kept && is_fresh(kept->response, now)) {
    cache.mark_used(key);
    return std::move(kept->raster);
  }

  // Twice at most: a 304 that names another version than the kept one is asked again without
  // validators, and then a 304 is a failure like any other status.
  for (;;) {
    const bool fallback = kept && may_answer_when_unreachable(kept->response, now, unreachable_answer_limit);
    FetchLimits asked = limits;
    if (fallback) asked.head = std::min<std::chrono::milliseconds>(asked.head, revalidation_head_limit);
    const Validators validators =
        kept ? Validators{kept->response.headers.etag, kept->response.headers.last_modified} : Validators{};

    // The cache's clock times the exchange, so that ages are all on one clock; the response counts
    // as received once it is whole, which can only make it older.
    const SystemTime request_time = cache.now();
    auto response = fetch_response(url, asked, environment, validators);
    if (!response) {
      const FetchFailure& failure = response.error();
      if (failure.status == 404 || failure.status == 410) cache.remove(key);
      if (failure.unreachable && fallback) {
        cache.mark_used(key);
        return std::move(kept->raster);
      }
      return std::unexpected(failure.error.text);
    }
    const CachedResponse received{std::move(response->headers), request_time, cache.now()};

    if (response->status == 304) {
      if (!kept || !not_modified_applies(kept->response.headers, received.headers)) {
        kept.reset();
        continue;
      }
      // Still the kept version: answered without decoding.
      kept->response = freshened(kept->response, received);
      if (may_store(kept->response.headers))
        cache.store(*kept);
      else
        cache.remove(key);
      return std::move(kept->raster);
    }

    auto raster = rasterize_image(response->body);
    if (!raster) return raster;
    if (response->status == 200 && may_store(received.headers))
      cache.store(LogoCacheEntry{key, *raster, received});
    else
      cache.remove(key);
    return raster;
  }
}

std::optional<LogoCache> app_logo_cache(std::string_view app_identifier) {
  const auto data = platform::user_data_dir();
  if (!data) return std::nullopt;
  return LogoCache(*data / std::string(app_identifier) / std::string(logo_cache_folder_entry));
}

std::function<std::expected<std::string, std::string>(std::string_view url)> receipt_logo_rasterizer(
    std::string_view app_identifier) {
  auto cache = app_logo_cache(app_identifier);
  if (!cache) return [](std::string_view url) { return rasterize_receipt_logo(url); };
  return [cache = std::make_shared<const LogoCache>(std::move(*cache))](std::string_view url) {
    return rasterize_logo_cached(url, *cache, FetchLimits{}, process_environment);
  };
}

}  // namespace lv::logo
