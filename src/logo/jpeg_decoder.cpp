// JPEG through libjpeg-turbo. Its errors leave by longjmp, so the functions that call setjmp
// hold only plain data; everything with a destructor lives in their caller.
// jpeglib.h needs size_t and FILE declared before it, and jerror.h needs jpeglib.h.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "logo/decode_time.hpp"
#include "logo/image_formats.hpp"
#include "logo/memory_budget.hpp"

namespace lv::logo::formats {

namespace {

// A progressive file may repeat scans without end, and every scan walks all the image's blocks
// again: a few bytes of file per pass over the whole image. The usual encoders write at most a
// few dozen scans (10 for colour and 6 for grey with the standard progression; optimised
// progressions stay well below 100), so a file with more is refused as soon as its scan 101
// begins, which bounds the decoding time to about 100 passes over the image.
constexpr int max_scans = 100;

struct JpegFailure {
  jpeg_error_mgr manager;  // first, so that the library's pointer to it is a pointer to this
  std::jmp_buf jump;
  int code;
  bool too_many_scans;
  bool out_of_time;
  std::size_t progress_work;  // of what the library does between two calls of on_progress()
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error_exit(j_common_ptr cinfo) {
  auto* failure = reinterpret_cast<JpegFailure*>(cinfo->err);
  failure->code = cinfo->err->msg_code;
  (*cinfo->err->format_message)(cinfo, failure->message);
  std::longjmp(failure->jump, 1);
}

// Called while the scans are read, for every row of blocks of every scan, and for every row of
// the output: where the time of a progressive file's many passes over the image is spent.
void on_progress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor == 0) return;
  auto* failure = reinterpret_cast<JpegFailure*>(cinfo->err);
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > max_scans)
    failure->too_many_scans = true;
  else if (!spend_decode_time(failure->progress_work))
    failure->out_of_time = true;
  else
    return;
  std::longjmp(failure->jump, 1);
}

// Warnings are not printed. Data that ends early is not filled with grey: a logo cut off in
// transfer fails like any other corrupt file.
void on_message(j_common_ptr cinfo, int level) {
  if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF) on_error_exit(cinfo);
}

struct JpegHeader {
  std::uint32_t width;
  std::uint32_t height;
  int components;  // of the decoded samples: 1 grey, 3 RGB, 4 CMYK
  bool inverted_cmyk;
  std::size_t coefficient_bytes;  // of the whole image, which files of several scans keep
  std::size_t row_group_bytes;    // of the library's row buffers
  std::size_t block_row_work;     // of decoding one row of blocks of every component
};

bool read_header(j_decompress_ptr cinfo, JpegFailure* failure, const std::uint8_t* data, unsigned long size,
                 JpegHeader* header) {
  if (setjmp(failure->jump)) return false;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, size);
  jpeg_read_header(cinfo, TRUE);
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE: cinfo->out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo->out_color_space = JCS_CMYK; break;
    default: cinfo->out_color_space = JCS_RGB; break;
  }
  jpeg_calc_output_dimensions(cinfo);
  header->width = cinfo->output_width;
  header->height = cinfo->output_height;
  header->components = cinfo->output_components;
  header->inverted_cmyk = cinfo->saw_Adobe_marker != 0;
  header->coefficient_bytes = 0;
  header->row_group_bytes = 0;
  header->block_row_work = 0;
  for (int c = 0; c < cinfo->num_components; ++c) {
    const jpeg_component_info& component = cinfo->comp_info[c];
    // Padded to whole MCUs (sampling factors are at most 4), as the library allocates them: 64
    // coefficients of 2 bytes a block.
    const std::size_t blocks_wide = (std::size_t{component.width_in_blocks} + 3) / 4 * 4;
    const std::size_t blocks_high = (std::size_t{component.height_in_blocks} + 3) / 4 * 4;
    if (jpeg_has_multiple_scans(cinfo) != 0)
      header->coefficient_bytes += bytes_of(bytes_of(blocks_wide, blocks_high), sizeof(JBLOCK));
    // A few MCU rows of samples a component, for decoding, upsampling and colour conversion.
    header->row_group_bytes += bytes_of(blocks_wide, 8 * 8 * 8);
    header->block_row_work += bytes_of(blocks_wide, 8 * 8 * static_cast<std::size_t>(component.v_samp_factor));
  }
  return true;
}

// Each scanline is decoded into `scratch` and then handed to `deliver`.
using Deliver = void (*)(void* context, const std::uint8_t* scanline);

bool read_pixels(j_decompress_ptr cinfo, JpegFailure* failure, std::uint8_t* scratch, Deliver deliver, void* context) {
  if (setjmp(failure->jump)) return false;
  jpeg_start_decompress(cinfo);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = scratch;
    jpeg_read_scanlines(cinfo, &row, 1);
    deliver(context, scratch);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

struct JpegReader {
  jpeg_decompress_struct cinfo{};
  JpegFailure failure{};
  jpeg_progress_mgr progress{};
  JpegReader() {
    cinfo.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = on_error_exit;
    failure.manager.emit_message = on_message;
    progress.progress_monitor = on_progress;
  }
  // Also safe when creation never happened or failed: the library then holds no memory.
  ~JpegReader() { jpeg_destroy_decompress(&cinfo); }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
};

std::unexpected<Error> failed(const JpegFailure& failure) {
  if (failure.out_of_time) return took_too_long();
  if (failure.too_many_scans) return decoding_failed("JPEG", "more than " + std::to_string(max_scans) + " scans");
  if (failure.code == JERR_NO_BACKING_STORE || failure.code == JERR_OUT_OF_MEMORY) return memory_limit_exceeded();
  return decoding_failed("JPEG", failure.message);
}

// Grey and RGB scanlines go to the sink as they are; CMYK ones become RGB on the way. Files with
// an Adobe marker store the inks inverted.
struct Delivery {
  RowSink* sink;
  std::size_t width;
  int components;
  bool inverted_cmyk;

  static void deliver(void* context, const std::uint8_t* scanline) {
    const auto& delivery = *static_cast<const Delivery*>(context);
    charge_decode_time(row_work(delivery.width * static_cast<std::size_t>(delivery.components)));
    std::uint8_t* out = delivery.sink->next_row();
    if (delivery.components != 4) {
      std::memcpy(out, scanline, delivery.width * static_cast<std::size_t>(delivery.components));
      return;
    }
    for (std::size_t x = 0; x < delivery.width; ++x) {
      const std::uint8_t* in = scanline + x * 4;
      unsigned ink[4];
      for (int c = 0; c < 4; ++c) ink[c] = delivery.inverted_cmyk ? in[c] : 255U - in[c];
      for (int c = 0; c < 3; ++c) out[x * 3 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((ink[c] * ink[3] + 127U) / 255U);
    }
  }
};

}  // namespace

Result<void> decode_jpeg(std::span<const std::uint8_t> data, RowSink& sink, MemoryBudget& budget) {
  JpegReader reader;
  JpegHeader header{};
  if (!read_header(&reader.cinfo, &reader.failure, data.data(), static_cast<unsigned long>(data.size()), &header))
    return failed(reader.failure);

  // From the header: the scanline, what the sink holds, and the library's share. libjpeg has no
  // allocator to count with, so its share is claimed whole for the decoding: its row buffers and,
  // for a file of several scans, the coefficients of the whole image. Its memory manager refuses
  // (no backing store) to take more than that share in all.
  const auto components = static_cast<std::size_t>(header.components);
  const BudgetClaim scratch_claim(budget, pixel_bytes(header.width, 1, components));
  sink.begin({header.width, header.height, components == 1 ? ColourType::grey : ColourType::rgb, 8}, budget);
  const std::size_t library_bytes = header.coefficient_bytes + header.row_group_bytes + std::size_t{1024} * 1024;
  const BudgetClaim library(budget, library_bytes);
  reader.cinfo.mem->max_memory_to_use = static_cast<long>(library_bytes);
  reader.failure.progress_work = header.block_row_work;
  reader.cinfo.progress = &reader.progress;

  std::vector<std::uint8_t> scratch(std::size_t{header.width} * components);
  Delivery delivery{&sink, header.width, header.components, header.inverted_cmyk};
  if (!read_pixels(&reader.cinfo, &reader.failure, scratch.data(), Delivery::deliver, &delivery))
    return failed(reader.failure);
  sink.finish();
  return {};
}

}  // namespace lv::logo::formats
