#pragma once
// A decoded logo: its size and its samples in the colour type and depth the decoder delivered.
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

namespace lv::logo {

enum class ColourType { grey, grey_alpha, rgb, rgba };

constexpr std::size_t channel_count(ColourType colour) {
  switch (colour) {
    case ColourType::grey: return 1;
    case ColourType::grey_alpha: return 2;
    case ColourType::rgb: return 3;
    case ColourType::rgba: return 4;
  }
  return 4;
}

constexpr bool has_alpha(ColourType colour) { return colour == ColourType::grey_alpha || colour == ColourType::rgba; }

// 8-bit or 16-bit samples, row by row, channels interleaved, no padding between rows.
using Samples = std::variant<std::vector<std::uint8_t>, std::vector<std::uint16_t>>;

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ColourType colour = ColourType::rgba;
  Samples samples;
};

}  // namespace lv::logo
