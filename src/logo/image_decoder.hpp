#pragma once
// Decodes an in-memory image whose format is recognised from its content alone.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/error.hpp"
#include "logo/decoded_image.hpp"

namespace lv::logo {

// The most one decoding may allocate.
inline constexpr std::size_t decode_memory_limit = std::size_t{512} * 1024 * 1024;

// PNG, JPEG, GIF (first frame on its logical screen) and WebP (first frame) decode; every other
// input fails with one line of text.
Result<DecodedImage> decode_image(std::span<const std::uint8_t> data);

}  // namespace lv::logo
