#pragma once
// The default window icon: the 32 px image of the application icon (icons/32x32.rgba), built in.
#include <cstdint>
#include <span>

namespace lv::shell {

inline constexpr int window_icon_side = 32;

// 32 x 32 pixels, four bytes (R, G, B, A) a pixel, rows top to bottom: 4,096 bytes.
std::span<const std::uint8_t> default_window_icon();

}  // namespace lv::shell
