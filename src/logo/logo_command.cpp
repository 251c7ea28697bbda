#include "logo/logo_command.hpp"

#include "logo/image_decoder.hpp"
#include "logo/logo_raster.hpp"
#include "platform/platform.hpp"

namespace lv::logo {

std::optional<std::string> process_environment(std::string_view name) {
  return platform::system_platform().environment_variable(name);
}

std::expected<std::string, std::string> rasterize_receipt_logo(std::string_view url) {
  return rasterize_logo_from(url, FetchLimits{}, process_environment);
}

std::expected<std::string, std::string> rasterize_logo_from(std::string_view url, const FetchLimits& limits,
                                                            const EnvironmentLookup& environment) {
  const auto body = fetch(url, limits, environment);
  if (!body) return std::unexpected(body.error().text);
  return rasterize_image(*body);
}

// The rows go straight from the decoder into the conversion: a large logo is never held whole.
// The data's own bytes count against the same budget as everything the decoding takes.
std::expected<std::string, std::string> rasterize_image(std::span<const std::uint8_t> data) {
  MemoryBudget budget;
  if (!budget.take(data.size())) return std::unexpected("Memory limit exceeded");
  LogoRasterSink sink;
  const auto decoded = decode_image(data, sink, budget);
  if (!decoded) return std::unexpected(decoded.error().text);
  return hex_text(sink.raster());
}

}  // namespace lv::logo
