#pragma once
// Decoded pixels handed on row by row, so that a consumer can work on them as they come rather
// than waiting for (and holding) the whole decoded image.
#include <cstddef>
#include <cstdint>

#include "logo/decoded_image.hpp"
#include "logo/memory_budget.hpp"

namespace lv::logo {

// What a decoder knows from the header, before any pixel.
struct ImageShape {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ColourType colour = ColourType::rgba;
  int bits = 8;  // 8 or 16 a sample; 16-bit samples in the host's byte order

  std::size_t row_bytes() const { return std::size_t{width} * channel_count(colour) * (bits == 16 ? 2 : 1); }
};

// Receives one image: begin() with its shape, then next_row() once for each row, top to bottom,
// then finish(). next_row() returns room for the row's samples (row_bytes() of them), to be
// filled before the next call. begin() takes from the decoding's budget all that the sink will
// hold, or throws std::bad_alloc; next_row() allocates nothing.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void begin(const ImageShape& shape, MemoryBudget& budget) = 0;
  virtual std::uint8_t* next_row() = 0;
  virtual void finish() = 0;
};

}  // namespace lv::logo
