#pragma once
// The logo command: an image address in, the logo raster text out.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "logo/http_fetch.hpp"
#include "logo/proxy_settings.hpp"

namespace lv::logo {

// Downloads, decodes and converts the image; the failure is one line of text. Proxies come from
// this process's environment and the time limits are 20 seconds each.
std::expected<std::string, std::string> rasterize_receipt_logo(std::string_view url);

// The same with the limits and the environment given, so that tests need not wait 20 seconds.
std::expected<std::string, std::string> rasterize_logo_from(std::string_view url, const FetchLimits& limits,
                                                            const EnvironmentLookup& environment);

// Decodes image bytes that are already at hand and converts them. The bytes count against the
// decoding's memory limit.
std::expected<std::string, std::string> rasterize_image(std::span<const std::uint8_t> data);

}  // namespace lv::logo
