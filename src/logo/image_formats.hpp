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

namespace lv::logo::formats {

Result<DecodedImage> decode_png(std::span<const std::uint8_t> data);
Result<DecodedImage> decode_jpeg(std::span<const std::uint8_t> data);
Result<DecodedImage> decode_gif(std::span<const std::uint8_t> data);
Result<DecodedImage> decode_webp(std::span<const std::uint8_t> data);

// Where a decoder that works row by row puts the next row: returns room for it.
using RowSource = std::uint8_t* (*)(void* context);

// A RowSource that grows the samples a row at a time (after one reserve for the whole image),
// so that each row is cleared just before the decoder fills it rather than the whole image up
// front. The growth stays within the reserved capacity and so never allocates.
template <class T>
struct GrowingRows {
  std::vector<T>* samples;
  std::size_t row_samples;

  static std::uint8_t* next(void* context) {
    auto* rows = static_cast<GrowingRows*>(context);
    const std::size_t start = rows->samples->size();
    rows->samples->resize(start + rows->row_samples);
    return reinterpret_cast<std::uint8_t*>(rows->samples->data() + start);
  }
};

// Bytes that width x height pixels of bytes_per_pixel take, or nothing when that is more than
// the decode limit (or more than a size_t holds).
std::optional<std::size_t> pixel_bytes_within_limit(std::uint64_t width, std::uint64_t height, std::size_t bytes_per_pixel);

std::unexpected<Error> memory_limit_exceeded();

// "The <format> image could not be decoded: <cause>", on one line whatever the cause holds.
std::unexpected<Error> decoding_failed(std::string_view format, std::string_view cause);

}  // namespace lv::logo::formats
