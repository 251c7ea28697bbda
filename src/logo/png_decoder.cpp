// PNG through libpng. libpng reports errors by longjmp, so the functions that call setjmp hold
// only plain data; everything with a destructor lives in their caller.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "logo/image_formats.hpp"

namespace lv::logo::formats {

namespace {

struct PngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
  char message[256];
};

struct PngHeader {
  std::uint32_t width;
  std::uint32_t height;
  int channels;
  int bit_depth;
  std::size_t row_bytes;
  int passes;        // 1, or 7 for an interlaced image
  bool too_large;    // the pixels would exceed the memory limit; nothing else was read
};

void on_error(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->position) png_error(png, "unexpected end of file");
  std::memcpy(out, source->data + source->position, length);
  source->position += length;
}

// Channels after palettes and tRNS have been expanded.
int expanded_channels(int colour, bool transparency) {
  switch (colour) {
    case PNG_COLOR_TYPE_GRAY: return transparency ? 2 : 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_PALETTE: return transparency ? 4 : 3;
    default: return 4;
  }
}

// Reads the header and sets the transformations: palettes and tRNS expand, depths below 8 widen,
// 16-bit samples stay 16-bit in the host's byte order. The memory limit is checked before the
// library sets up its row buffers, which for a huge width would already be too large.
bool read_header(png_structp png, png_infop info, PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  // The memory limit decides, not a separate width or height limit.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(png, info);
  const int colour = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const auto pixel_bytes = static_cast<std::size_t>(expanded_channels(colour, transparency) * (depth == 16 ? 2 : 1));
  header->too_large = !pixel_bytes_within_limit(png_get_image_width(png, info), png_get_image_height(png, info), pixel_bytes);
  if (header->too_large) return true;
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  header->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->channels = png_get_channels(png, info);
  header->bit_depth = png_get_bit_depth(png, info);
  header->row_bytes = png_get_rowbytes(png, info);
  return true;
}

// An interlaced image needs all its rows in place from the start: every pass adds to them.
bool read_interlaced(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

bool read_rows(png_structp png, std::uint32_t height, RowSource next_row, void* sink) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (std::uint32_t y = 0; y < height; ++y) png_read_row(png, next_row(sink), nullptr);
  png_read_end(png, nullptr);
  return true;
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

ColourType colour_of(int channels) {
  switch (channels) {
    case 1: return ColourType::grey;
    case 2: return ColourType::grey_alpha;
    case 3: return ColourType::rgb;
    default: return ColourType::rgba;
  }
}

}  // namespace

Result<void> decode_png(std::span<const std::uint8_t> data, RowSink& sink) {
  PngSource source{data.data(), data.size(), 0, {}};
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
  if (reader.png == nullptr) return decoding_failed("PNG", "the decoder could not be created");
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) return decoding_failed("PNG", "the decoder could not be created");
  png_set_read_fn(reader.png, &source, read_bytes);

  PngHeader header{};
  if (!read_header(reader.png, reader.info, &header)) return decoding_failed("PNG", source.message);
  if (header.too_large) return memory_limit_exceeded();

  const std::size_t sample_bytes = header.bit_depth == 16 ? 2 : 1;
  const auto channels = static_cast<std::size_t>(header.channels);
  const auto total = pixel_bytes_within_limit(header.width, header.height, channels * sample_bytes);
  if (!total) return memory_limit_exceeded();
  if (header.row_bytes != std::size_t{header.width} * channels * sample_bytes)
    return decoding_failed("PNG", "unexpected row layout");

  const ImageShape shape{header.width, header.height, colour_of(header.channels), header.bit_depth == 16 ? 16 : 8};
  if (header.passes == 1) {
    sink.begin(shape);
    if (!read_rows(reader.png, header.height, next_row_of, &sink)) return decoding_failed("PNG", source.message);
    sink.finish();
    return {};
  }
  std::vector<std::uint8_t> samples(*total);
  std::vector<png_bytep> rows(header.height);
  for (std::size_t y = 0; y < header.height; ++y) rows[y] = samples.data() + y * header.row_bytes;
  if (!read_interlaced(reader.png, rows.data())) return decoding_failed("PNG", source.message);
  hand_over(samples.data(), shape, sink);
  return {};
}

}  // namespace lv::logo::formats
