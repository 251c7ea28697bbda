#include "logo/raster_size.hpp"

#include <algorithm>
#include <cmath>

namespace lv::logo {

namespace {

// Nearest integer, halves away from zero, at least 1. Values stay far below 2^32 here; a product
// made in single precision is passed in exactly, so rounding it here is rounding it there.
std::uint32_t round_at_least_one(double value) {
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(value)));
}

}  // namespace

RasterSize raster_size(std::uint32_t width, std::uint32_t height) {
  // The scale is worked out in single precision; the rounded sizes are what a printer sees.
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float scale = std::min(std::min(static_cast<float>(logo_box_width) / w, static_cast<float>(logo_box_height) / h), 1.0F);
  const std::uint32_t target_width = round_at_least_one(static_cast<double>(w * scale));
  const std::uint32_t target_height = round_at_least_one(static_cast<double>(scale * h));
  if (target_width == width && target_height == height) return {width, height, width, height, false};

  // The fit is computed again, in double precision, from the rounded target, so it can be a dot
  // smaller than the target; the canvas stays white there.
  const double ratio = std::min(static_cast<double>(target_width) / static_cast<double>(width),
                                static_cast<double>(target_height) / static_cast<double>(height));
  return {target_width, target_height, round_at_least_one(static_cast<double>(width) * ratio),
          round_at_least_one(static_cast<double>(height) * ratio), true};
}

}  // namespace lv::logo
