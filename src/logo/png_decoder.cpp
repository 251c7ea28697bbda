// PNG through libpng. libpng reports errors by longjmp, so the functions that call setjmp hold
// only plain data; everything with a destructor lives in their caller.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "logo/decode_time.hpp"
#include "logo/image_formats.hpp"
#include "logo/memory_budget.hpp"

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
  int channels;    // after the transformations below
  int bit_depth;   // 8 or 16
  bool interlaced;
};

void on_error(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings include the benign errors, which reading turns into warnings: among them "chunk data
// is too large", after which libpng would still allocate the chunk. That is why unused chunks
// are skipped rather than limited, and why every allocation left is counted (see below).
void on_warning(png_structp, png_const_charp) {}

// Reading is charged to the time bound too: a file of countless tiny chunks is work before it
// makes any row.
void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->position) png_error(png, "unexpected end of file");
  if (!spend_decode_time(length)) png_error(png, "out of time");
  std::memcpy(out, source->data + source->position, length);
  source->position += length;
}

// libpng allocates everything (its structures, row buffers, zlib's state) through these.
png_voidp allocate(png_structp png, png_alloc_size_t bytes) {
  return budget_malloc(*static_cast<MemoryBudget*>(png_get_mem_ptr(png)), bytes);
}

void deallocate(png_structp png, png_voidp block) { budget_free(*static_cast<MemoryBudget*>(png_get_mem_ptr(png)), block); }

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
// 16-bit samples stay 16-bit in the host's byte order. Interlaced images come pass by pass, as
// seven smaller images: libpng's own interlace handling would want a row table, or a call for
// every row of the image in every pass. Nothing that grows with the image is allocated yet.
bool read_header(png_structp png, png_infop info, PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  // The memory limit decides, not a separate width or height limit.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped as it is read, never buffered,
  // so a chunk that declares a gigabyte costs no more than its bytes that are really there.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  const int colour = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->channels = expanded_channels(colour, transparency);
  header->bit_depth = depth == 16 ? 16 : 8;
  header->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  return true;
}

// libpng allocates its row buffers here.
bool start_rows(png_structp png, png_infop info, std::size_t* row_bytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_update_info(png, info);
  *row_bytes = png_get_rowbytes(png, info);
  return true;
}

// The seven Adam7 passes: each takes every dx-th pixel from x0 of every dy-th row from y0.
struct Pass {
  std::uint32_t x0, y0, dx, dy;
};
constexpr Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Positions start, start + step, ... below size.
std::uint32_t positions(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
  return size > start ? (size - start - 1) / step + 1 : 0;
}

// Each pass's rows go to their places in the image, which is complete only after the last pass.
// libpng skips the passes that hold no pixel, as this loop does.
bool read_passes(png_structp png, const PngHeader* header, std::size_t pixel_bytes, std::uint8_t* image,
                 std::uint8_t* pass_row) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (const Pass& pass : adam7) {
    const std::uint32_t columns = positions(header->width, pass.x0, pass.dx);
    const std::uint32_t rows = positions(header->height, pass.y0, pass.dy);
    if (columns == 0 || rows == 0) continue;
    for (std::uint32_t r = 0; r < rows; ++r) {
      charge_decode_time(row_work(std::size_t{columns} * pixel_bytes));
      png_read_row(png, pass_row, nullptr);
      std::uint8_t* row = image + (std::size_t{pass.y0} + std::size_t{r} * pass.dy) * header->width * pixel_bytes;
      for (std::uint32_t c = 0; c < columns; ++c)
        std::memcpy(row + (std::size_t{pass.x0} + std::size_t{c} * pass.dx) * pixel_bytes, pass_row + std::size_t{c} * pixel_bytes,
                    pixel_bytes);
    }
  }
  png_read_end(png, nullptr);
  return true;
}

bool read_rows(png_structp png, std::uint32_t height, std::size_t row_bytes, RowSource next_row, void* sink) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (std::uint32_t y = 0; y < height; ++y) {
    charge_decode_time(row_work(row_bytes));
    png_read_row(png, next_row(sink), nullptr);
  }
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

// libpng's two row buffers (the current and the previous row, for unfiltering) and zlib's state.
std::size_t library_bytes(std::size_t row_bytes) { return bytes_of(row_bytes + 64, 2) + 64 * 1024; }

}  // namespace

Result<void> decode_png(std::span<const std::uint8_t> data, RowSink& sink, MemoryBudget& budget) {
  PngSource source{data.data(), data.size(), 0, {}};
  PngReader reader;
  reader.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning, &budget, allocate, deallocate);
  if (reader.png == nullptr) return decoding_failed("PNG", "the decoder could not be created");
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) return decoding_failed("PNG", "the decoder could not be created");
  png_set_read_fn(reader.png, &source, read_bytes);

  PngHeader header{};
  if (!read_header(reader.png, reader.info, &header)) return decoding_failed("PNG", source.message);
  const ImageShape shape{header.width, header.height, colour_of(header.channels), header.bit_depth};
  const std::size_t pixel_size = static_cast<std::size_t>(header.channels) * (header.bit_depth == 16 ? 2 : 1);
  const std::size_t row_bytes = pixel_bytes(header.width, 1, pixel_size);

  // Everything the header tells is claimed before anything is allocated: libpng's share, an
  // interlaced image's pass row, then the decoded image and what the sink holds. libpng's share
  // is handed back just before libpng allocates it, through the counting allocator.
  BudgetClaim library(budget, library_bytes(row_bytes));
  BudgetClaim pass_row_claim;
  std::vector<std::uint8_t> image;
  std::vector<std::uint8_t> pass_row;
  if (header.interlaced) pass_row_claim = BudgetClaim(budget, row_bytes);
  sink.begin(shape, budget);
  library.release();
  std::size_t library_row_bytes = 0;
  if (!start_rows(reader.png, reader.info, &library_row_bytes)) return decoding_failed("PNG", source.message);
  if (library_row_bytes != row_bytes) return decoding_failed("PNG", "unexpected row layout");

  if (!header.interlaced) {
    if (!read_rows(reader.png, header.height, row_bytes, next_row_of, &sink)) return decoding_failed("PNG", source.message);
    sink.finish();
    return {};
  }
  image.resize(row_bytes * header.height);
  pass_row.resize(row_bytes);
  if (!read_passes(reader.png, &header, pixel_size, image.data(), pass_row.data())) return decoding_failed("PNG", source.message);
  hand_over(image.data(), shape, sink);
  return {};
}

}  // namespace lv::logo::formats
