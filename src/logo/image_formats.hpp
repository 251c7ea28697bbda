#pragma once
// The decoder of each supported format, and what they share. Each takes data whose signature has
// already been recognised as its format.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "logo/decoded_image.hpp"
#include "logo/image_rows.hpp"

namespace lv::logo::formats {

// Each checks the memory limit from the header, then begins the sink, delivers every row and
// finishes it; or fails.
Result<void> decode_png(std::span<const std::uint8_t> data, RowSink& sink);
Result<void> decode_jpeg(std::span<const std::uint8_t> data, RowSink& sink);
Result<void> decode_gif(std::span<const std::uint8_t> data, RowSink& sink);
Result<void> decode_webp(std::span<const std::uint8_t> data, RowSink& sink);

// Where a decoder's own row-reading loop asks for the next row (the sink's next_row()).
using RowSource = std::uint8_t* (*)(void* sink);
inline std::uint8_t* next_row_of(void* sink) { return static_cast<RowSink*>(sink)->next_row(); }

// Begins the sink, hands it a whole decoded buffer row by row, and finishes it.
void hand_over(const std::uint8_t* samples, const ImageShape& shape, RowSink& sink);

// Bytes that width x height pixels of bytes_per_pixel take, or nothing when that is more than
// the decode limit (or more than a size_t holds).
std::optional<std::size_t> pixel_bytes_within_limit(std::uint64_t width, std::uint64_t height, std::size_t bytes_per_pixel);

std::unexpected<Error> memory_limit_exceeded();

// "The <format> image could not be decoded: <cause>", on one line whatever the cause holds.
std::unexpected<Error> decoding_failed(std::string_view format, std::string_view cause);

}  // namespace lv::logo::formats
