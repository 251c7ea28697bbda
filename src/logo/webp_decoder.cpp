// WebP through libwebp: still images as RGB or RGBA; animations give their first frame, composed
// on the canvas by the demuxing decoder, as RGBA.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <vector>

#include "logo/image_formats.hpp"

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

Result<void> decode_still(std::span<const std::uint8_t> data, const WebPBitstreamFeatures& features, RowSink& sink) {
  const std::size_t bytes_per_pixel = features.has_alpha != 0 ? 4 : 3;
  const auto width = static_cast<std::uint32_t>(features.width);
  const auto height = static_cast<std::uint32_t>(features.height);
  const auto total = pixel_bytes_within_limit(width, height, bytes_per_pixel);
  if (!total) return memory_limit_exceeded();

  std::vector<std::uint8_t> samples(*total);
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
  hand_over(samples.data(), {width, height, bytes_per_pixel == 4 ? ColourType::rgba : ColourType::rgb, 8}, sink);
  return {};
}

Result<void> decode_first_frame(std::span<const std::uint8_t> data, const WebPBitstreamFeatures& features,
                                RowSink& sink) {
  const auto width = static_cast<std::uint32_t>(features.width);
  const auto height = static_cast<std::uint32_t>(features.height);
  // The decoder keeps two canvases of its own.
  const auto total = pixel_bytes_within_limit(width, height, 4 * 2);
  if (!total) return memory_limit_exceeded();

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
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  if (WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) == 0 || frame == nullptr)
    return decoding_failed("WebP", "the first frame could not be decoded");
  hand_over(frame, {width, height, ColourType::rgba, 8}, sink);
  return {};
}

}  // namespace

Result<void> decode_webp(std::span<const std::uint8_t> data, RowSink& sink) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
  if (status != VP8_STATUS_OK) return decoding_failed("WebP", status_text(status));
  return features.has_animation != 0 ? decode_first_frame(data, features, sink) : decode_still(data, features, sink);
}

}  // namespace lv::logo::formats
