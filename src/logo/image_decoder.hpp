#pragma once
// Decodes an in-memory image whose format is recognised from its content alone.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/error.hpp"
#include "logo/decoded_image.hpp"
#include "logo/image_rows.hpp"

namespace lv::logo {

// The most one decoding may allocate.
inline constexpr std::size_t decode_memory_limit = std::size_t{512} * 1024 * 1024;

// PNG, JPEG, GIF (first frame on its logical screen) and WebP (first frame) decode; every other
// input fails with one line of text. The rows go to the sink; after a failure the sink may have
// seen part of them, and its finish() has not been called.
Result<void> decode_image(std::span<const std::uint8_t> data, RowSink& sink);

// The same, collected into one decoded image.
Result<DecodedImage> decode_image(std::span<const std::uint8_t> data);

}  // namespace lv::logo
