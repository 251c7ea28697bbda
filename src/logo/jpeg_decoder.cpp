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
#include <new>
#include <vector>

#include "logo/image_decoder.hpp"
#include "logo/image_formats.hpp"

namespace lv::logo::formats {

namespace {

struct JpegFailure {
  jpeg_error_mgr manager;  // first, so that the library's pointer to it is a pointer to this
  std::jmp_buf jump;
  int code;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error_exit(j_common_ptr cinfo) {
  auto* failure = reinterpret_cast<JpegFailure*>(cinfo->err);
  failure->code = cinfo->err->msg_code;
  (*cinfo->err->format_message)(cinfo, failure->message);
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
  return true;
}

bool read_pixels(j_decompress_ptr cinfo, JpegFailure* failure, RowSource next_row, void* context) {
  if (setjmp(failure->jump)) return false;
  jpeg_start_decompress(cinfo);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = next_row(context);
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

struct JpegReader {
  jpeg_decompress_struct cinfo{};
  JpegFailure failure{};
  JpegReader() {
    cinfo.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = on_error_exit;
    failure.manager.emit_message = on_message;
  }
  // Also safe when creation never happened or failed: the library then holds no memory.
  ~JpegReader() { jpeg_destroy_decompress(&cinfo); }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
};

std::unexpected<Error> failed(const JpegFailure& failure) {
  if (failure.code == JERR_NO_BACKING_STORE || failure.code == JERR_OUT_OF_MEMORY) return memory_limit_exceeded();
  return decoding_failed("JPEG", failure.message);
}

// CMYK to RGB in place. Files with an Adobe marker store the inks inverted.
void cmyk_to_rgb(std::vector<std::uint8_t>& samples, bool inverted) {
  const std::size_t pixels = samples.size() / 4;
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint8_t* in = samples.data() + p * 4;
    unsigned ink[4];
    for (int c = 0; c < 4; ++c) ink[c] = inverted ? in[c] : 255U - in[c];
    for (int c = 0; c < 3; ++c) samples[p * 3 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((ink[c] * ink[3] + 127U) / 255U);
  }
  samples.resize(pixels * 3);
}

}  // namespace

Result<DecodedImage> decode_jpeg(std::span<const std::uint8_t> data) {
  JpegReader reader;
  JpegHeader header{};
  if (!read_header(&reader.cinfo, &reader.failure, data.data(), static_cast<unsigned long>(data.size()), &header))
    return failed(reader.failure);

  const auto components = static_cast<std::size_t>(header.components);
  const auto total = pixel_bytes_within_limit(header.width, header.height, components);
  if (!total) return memory_limit_exceeded();
  // The library's own working memory (progressive coefficients and the like) gets what is left.
  reader.cinfo.mem->max_memory_to_use = static_cast<long>(decode_memory_limit - *total);

  DecodedImage image{header.width, header.height, components == 1 ? ColourType::grey : ColourType::rgb, {}};
  try {
    auto& samples = image.samples.emplace<std::vector<std::uint8_t>>();
    samples.reserve(*total);
    GrowingRows<std::uint8_t> rows{&samples, std::size_t{header.width} * components};
    if (!read_pixels(&reader.cinfo, &reader.failure, GrowingRows<std::uint8_t>::next, &rows))
      return failed(reader.failure);
    if (components == 4) cmyk_to_rgb(samples, header.inverted_cmyk);
  } catch (const std::bad_alloc&) {
    return memory_limit_exceeded();
  }
  return image;
}

}  // namespace lv::logo::formats
