#pragma once
// Decodes an in-memory image whose format is recognised from its content alone.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/error.hpp"
#include "logo/decoded_image.hpp"
#include "logo/image_rows.hpp"
#include "logo/memory_budget.hpp"

namespace lv::logo {

// PNG, JPEG, GIF (first frame on its logical screen) and WebP (first frame) decode; every other
// input fails with one line of text. Everything the decoding allocates that grows with the input
// (the codec's working memory, the decoder's buffers, what the sink holds) is taken from the
// budget; "Memory limit exceeded" when it does not suffice. The rows go to the sink; after a
// failure the sink may have seen part of them, and its finish() has not been called.
Result<void> decode_image(std::span<const std::uint8_t> data, RowSink& sink, MemoryBudget& budget);

// The same, collected into one decoded image, under a budget of its own from which the data's
// bytes are taken first. The commands stream; the decoder tests, the window icon test and the
// logo fuzz target use this whole image to compare against.
Result<DecodedImage> decode_image(std::span<const std::uint8_t> data);

}  // namespace lv::logo
