// WebP through libwebp: still images as RGB or RGBA; animations give their first frame, composed
// on the canvas by the demuxing decoder, as RGBA. Everything libwebp allocates is counted.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "logo/decode_time.hpp"
#include "logo/image_formats.hpp"
#include "logo/memory_budget.hpp"

namespace {

// The budget of the WebP decoding running on this thread, if any.
thread_local lv::logo::MemoryBudget* webp_budget = nullptr;

}  // namespace

// libwebp allocates every buffer and table through these three functions. The build links it
// statically with their names wrapped (src/logo/CMakeLists.txt), so its calls come here: during a
// decoding every block is taken from the decoding's budget, and what the bitstream asks for (a
// Huffman table for each of 65,536 groups, say) is refused once the budget is spent. Outside a
// decoding the library's own functions serve.
extern "C" {
void* __real_WebPSafeMalloc(std::uint64_t count, std::size_t size);
void* __real_WebPSafeCalloc(std::uint64_t count, std::size_t size);
void __real_WebPSafeFree(void* block);

void* __wrap_WebPSafeMalloc(std::uint64_t count, std::size_t size) {
  if (webp_budget == nullptr) return __real_WebPSafeMalloc(count, size);
  return lv::logo::budget_malloc(*webp_budget, lv::logo::bytes_of(static_cast<std::size_t>(count), size));
}

void* __wrap_WebPSafeCalloc(std::uint64_t count, std::size_t size) {
  if (webp_budget == nullptr) return __real_WebPSafeCalloc(count, size);
  const std::size_t bytes = lv::logo::bytes_of(static_cast<std::size_t>(count), size);
  void* block = lv::logo::budget_malloc(*webp_budget, bytes);
  if (block != nullptr) std::memset(block, 0, bytes);
  return block;
}

void __wrap_WebPSafeFree(void* block) {
  if (webp_budget == nullptr) return __real_WebPSafeFree(block);
  lv::logo::budget_free(*webp_budget, block);
}
}

namespace lv::logo::formats {

namespace {

// Makes libwebp's allocations on this thread count against `budget` while it lives. Every libwebp
// object of a decoding is made and freed within it.
class CountedAllocations {
 public:
  explicit CountedAllocations(MemoryBudget& budget) : outer_(std::exchange(webp_budget, &budget)) {}
  ~CountedAllocations() { webp_budget = outer_; }
  CountedAllocations(const CountedAllocations&) = delete;
  CountedAllocations& operator=(const CountedAllocations&) = delete;

 private:
  MemoryBudget* outer_;
};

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

Result<void> decode_still(std::span<const std::uint8_t> data, const WebPBitstreamFeatures& features, RowSink& sink,
                          MemoryBudget& budget) {
  const std::size_t bytes_per_pixel = features.has_alpha != 0 ? 4 : 3;
  const auto width = static_cast<std::uint32_t>(features.width);
  const auto height = static_cast<std::uint32_t>(features.height);
  const ImageShape shape{width, height, bytes_per_pixel == 4 ? ColourType::rgba : ColourType::rgb, 8};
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
  // libwebp decodes in one call, without a place to stop it; the memory budget bounds its work.
  charge_decode_time(samples.size());
  hand_over(samples.data(), shape, sink);
  return {};
}

// The animation decoder composes the frame on canvases of its own (counted as libwebp allocates
// them); the one it hands back is the decoded image, which the sink counts again.
Result<void> decode_first_frame(std::span<const std::uint8_t> data, const WebPBitstreamFeatures& features,
                                RowSink& sink, MemoryBudget& budget) {
  const auto width = static_cast<std::uint32_t>(features.width);
  const auto height = static_cast<std::uint32_t>(features.height);
  const ImageShape shape{width, height, ColourType::rgba, 8};
  sink.begin(shape, budget);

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
  const CountedAllocations counted(budget);
  return features.has_animation != 0 ? decode_first_frame(data, features, sink, budget)
                                     : decode_still(data, features, sink, budget);
}

}  // namespace lv::logo::formats
