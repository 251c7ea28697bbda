#pragma once
// The logo command: an image address in, the logo raster text out; with the logo cache, the
// download is skipped while the kept raster is fresh, revalidated when it is not, and the kept
// raster answers when the server cannot be reached.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "logo/http_fetch.hpp"
#include "logo/logo_cache.hpp"
#include "logo/proxy_settings.hpp"

namespace lv::logo {

// This process's environment variable, as the download reads proxies.
std::optional<std::string> process_environment(std::string_view name);

// Downloads, decodes and converts the image; the failure is one line of text. Proxies come from
// this process's environment and the time limits are 20 seconds each.
std::expected<std::string, std::string> rasterize_receipt_logo(std::string_view url);

// The same with the limits and the environment given, so that tests need not wait 20 seconds.
std::expected<std::string, std::string> rasterize_logo_from(std::string_view url, const FetchLimits& limits,
                                                            const EnvironmentLookup& environment);

// Decodes image bytes that are already at hand and converts them. The bytes count against the
// decoding's memory limit.
std::expected<std::string, std::string> rasterize_image(std::span<const std::uint8_t> data);

// How long after the server last confirmed it a kept raster still answers when the server cannot
// be reached (no connection, no answer in time, a 5xx status), unless the server forbade it.
inline constexpr auto unreachable_answer_limit = std::chrono::days(30);

// A revalidation that could fall back on a kept raster waits this long at most for the response
// head, so that a till on a dead network is not held for the full limit on every receipt.
inline constexpr auto revalidation_head_limit = std::chrono::seconds(5);

// The command through the cache. An address with a user name in it is never cached.
std::expected<std::string, std::string> rasterize_logo_cached(std::string_view url, const LogoCache& cache,
                                                              const FetchLimits& limits,
                                                              const EnvironmentLookup& environment);

// The logo cache in the application's data folder, named by its identifier; nothing when the
// system names no data folder.
std::optional<LogoCache> app_logo_cache(std::string_view app_identifier);

// The command as the app and lvctl run it: through the application's logo cache when there is
// one, with this process's environment and the 20-second limits.
std::function<std::expected<std::string, std::string>(std::string_view url)> receipt_logo_rasterizer(
    std::string_view app_identifier);

}  // namespace lv::logo
