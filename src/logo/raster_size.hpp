#pragma once
// How large a logo prints (the target size, inside the 256 x 128 logo box) and to which size its
// pixels are resampled (the fitted size, which can fall a dot short of the target).
#include <cstdint>

namespace lv::logo {

inline constexpr std::uint32_t logo_box_width = 256;
inline constexpr std::uint32_t logo_box_height = 128;

struct RasterSize {
  std::uint32_t target_width;
  std::uint32_t target_height;
  std::uint32_t fitted_width;
  std::uint32_t fitted_height;
  bool resample;  // false when the image is used exactly as decoded
};

// Width and height must be at least 1.
RasterSize raster_size(std::uint32_t width, std::uint32_t height);

}  // namespace lv::logo
