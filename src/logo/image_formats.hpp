#pragma once
// The decoder of each supported format, and what they share. Each takes data whose signature has
// already been recognised as its format.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.hpp"
#include "logo/decoded_image.hpp"
#include "logo/image_rows.hpp"
#include "logo/memory_budget.hpp"

namespace lv::logo::formats {

// Each takes from the budget, as soon as the header tells the sizes and before allocating them,
// what the codec and its own buffers will need; then begins the sink, delivers every row and
// finishes it; or fails. A refused claim throws std::bad_alloc. The sink's begin() takes the
// decoded image's size, so a decoder's buffer that holds exactly the decoded image is not taken
// again, but allocated only after begin().
Result<void> decode_png(std::span<const std::uint8_t> data, RowSink& sink, MemoryBudget& budget);
Result<void> decode_jpeg(std::span<const std::uint8_t> data, RowSink& sink, MemoryBudget& budget);
Result<void> decode_gif(std::span<const std::uint8_t> data, RowSink& sink, MemoryBudget& budget);
Result<void> decode_webp(std::span<const std::uint8_t> data, RowSink& sink, MemoryBudget& budget);

// Where a decoder's own row-reading loop asks for the next row (the sink's next_row()).
using RowSource = std::uint8_t* (*)(void* sink);
inline std::uint8_t* next_row_of(void* sink) { return static_cast<RowSink*>(sink)->next_row(); }

// Hands a begun sink a whole decoded buffer row by row, and finishes it; charges the rows' work.
void hand_over(const std::uint8_t* samples, const ImageShape& shape, RowSink& sink);

// The work of producing one row of `row_bytes` bytes and handing it on, in the units of
// charge_decode_time(): a row costs something of its own however narrow it is, so an image of
// hundreds of millions of one-pixel rows is charged as the work it is.
constexpr std::size_t row_work(std::size_t row_bytes) { return row_bytes + 64; }

// Bytes of width x height pixels of bytes_per_pixel (the largest size_t when that overflows).
std::size_t pixel_bytes(std::uint64_t width, std::uint64_t height, std::size_t bytes_per_pixel);

std::unexpected<Error> memory_limit_exceeded();

// "The image took too long to decode": the decoding's time bound (decode_time.hpp) ran out.
std::unexpected<Error> took_too_long();

// "The <format> image could not be decoded: <cause>", on one line whatever the cause holds.
std::unexpected<Error> decoding_failed(std::string_view format, std::string_view cause);

}  // namespace lv::logo::formats
