// WebP through libwebp: still images as RGB or RGBA; animations give their first frame, composed
// on the canvas by the demuxing decoder, as RGBA.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <vector>

#include "logo/image_formats.hpp"
#include "logo/memory_budget.hpp"

namespace lv::logo::formats {

namespace {

const char* status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "decoding suspended";
    case VP8_STATUS_USER_ABORT: return "decoding aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
    case VP8_STATUS_OK: break;
  }
  return "unknown error";
}

struct AnimationDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

enum class Coding { lossy, lossy_with_alpha, lossless };

Coding coding_of(const WebPBitstreamFeatures& features) {
  if (features.format == 2) return Coding::lossless;
  return features.has_alpha != 0 ? Coding::lossy_with_alpha : Coding::lossy;
}

// libwebp has no allocator to count with; what it allocates follows from the header, and is
// claimed whole for the decoding. A lossless image (or the alpha plane of a lossy one, which is
// stored losslessly) is decoded into a whole image of 32-bit pixels first; the alpha plane of a
// lossy image takes a byte a pixel more. Lossy colour needs only a few rows of macroblocks.
std::size_t library_bytes(std::uint32_t width, std::uint32_t height, Coding coding) {
  const std::size_t pixels = pixel_bytes(width, height, 1);
  const std::size_t rows = bytes_of(width, 256) + std::size_t{1024} * 1024;
  switch (coding) {
    case Coding::lossless: return bytes_of(pixels, 4) + rows;
    case Coding::lossy_with_alpha: return bytes_of(pixels, 5) + rows;
    case Coding::lossy: break;
  }
  return rows;
}

Result<void> decode_still(std::span<const std::uint8_t> data, const WebPBitstreamFeatures& features, RowSink& sink,
                          MemoryBudget& budget) {
  const std::size_t bytes_per_pixel = features.has_alpha != 0 ? 4 : 3;
  const auto width = static_cast<std::uint32_t>(features.width);
  const auto height = static_cast<std::uint32_t>(features.height);
  const ImageShape shape{width, height, bytes_per_pixel == 4 ? ColourType::rgba : ColourType::rgb, 8};
  const BudgetClaim library(budget, library_bytes(width, height, coding_of(features)));
  sink.begin(shape, budget);  // takes the samples' buffer: it is the decoded image

  std::vector<std::uint8_t> samples(pixel_bytes(width, height, bytes_per_pixel));
  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) return decoding_failed("WebP", "the decoder could not be set up");
  config.output.colorspace = bytes_per_pixel == 4 ? MODE_RGBA : MODE_RGB;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = samples.data();
  config.output.u.RGBA.stride = static_cast<int>(std::size_t{width} * bytes_per_pixel);
  config.output.u.RGBA.size = samples.size();
  const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return decoding_failed("WebP", status_text(status));
  hand_over(samples.data(), shape, sink);
  return {};
}

// The animation decoder keeps two canvases of its own and decodes a frame (at most the canvas's
// size, lossy with alpha in the worst case) into one of them; its demuxer keeps a record of every
// frame, a few times the bytes of the frame's header: at most 4 bytes a byte of file.
Result<void> decode_first_frame(std::span<const std::uint8_t> data, const WebPBitstreamFeatures& features,
                                RowSink& sink, MemoryBudget& budget) {
  const auto width = static_cast<std::uint32_t>(features.width);
  const auto height = static_cast<std::uint32_t>(features.height);
  const ImageShape shape{width, height, ColourType::rgba, 8};
  const BudgetClaim second_canvas(budget, pixel_bytes(width, height, 4));
  const BudgetClaim library(budget, library_bytes(width, height, Coding::lossy_with_alpha) + bytes_of(data.size(), 4));
  sink.begin(shape, budget);  // takes the canvas that holds the frame: it is the decoded image

  WebPAnimDecoderOptions options;
  if (WebPAnimDecoderOptionsInit(&options) == 0) return decoding_failed("WebP", "the decoder could not be set up");
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData whole{data.data(), data.size()};
  const std::unique_ptr<WebPAnimDecoder, AnimationDecoderDeleter> decoder(WebPAnimDecoderNew(&whole, &options));
  if (!decoder) return decoding_failed("WebP", "invalid animation");
  WebPAnimInfo info;
  if (WebPAnimDecoderGetInfo(decoder.get(), &info) == 0 || info.canvas_width != width || info.canvas_height != height)
    return decoding_failed("WebP", "invalid animation");
  std::uint8_t* pixels = nullptr;
  int timestamp = 0;
  if (WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp) == 0 || pixels == nullptr)
    return decoding_failed("WebP", "the first frame could not be decoded");
  hand_over(pixels, shape, sink);
  return {};
}

}  // namespace

Result<void> decode_webp(std::span<const std::uint8_t> data, RowSink& sink, MemoryBudget& budget) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
  if (status != VP8_STATUS_OK) return decoding_failed("WebP", status_text(status));
  return features.has_animation != 0 ? decode_first_frame(data, features, sink, budget)
                                     : decode_still(data, features, sink, budget);
}

}  // namespace lv::logo::formats
