// A downloaded logo from raw bytes: decoding straight into the raster conversion, as the logo
// command does, under a decoding budget. The heap never grows past the budget (plus the codecs'
// fixed-size state), every byte taken is given back, a raster is well formed, and it is the same
// raster as the one made from the image decoded whole.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.hpp"
#include "logo/image_decoder.hpp"
#include "logo/logo_raster.hpp"
#include "logo/memory_budget.hpp"

namespace {

using namespace lv;
using namespace lv::logo;

// Smaller than the product's, so that a hostile image reaches it within the fuzzer's time limits.
constexpr std::size_t budget_limit = std::size_t{32} * 1024 * 1024;
// What the codecs and the conversion hold that does not grow with the image.
constexpr std::size_t fixed_state = std::size_t{2} * 1024 * 1024;
// Images up to this many pixels are also decoded whole, to compare the two rasters.
constexpr std::uint64_t compared_pixels = 1'000'000;

// The heap's growth while a decoding runs, counted by the sanitizer's allocation hooks.
struct HeapWatch {
  bool on = false;
  std::size_t live = 0;
  std::size_t peak = 0;
} watch;

void on_malloc(const volatile void*, std::size_t size) {
  if (!watch.on) return;
  watch.live += size;
  watch.peak = std::max(watch.peak, watch.live);
}

void on_free(const volatile void* block) {
  if (!watch.on || block == nullptr) return;
  const std::size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(block));
  watch.live = watch.live >= size ? watch.live - size : 0;
}

// Hands the rows on to the conversion and remembers the image's shape.
class ShapeSink final : public RowSink {
 public:
  void begin(const ImageShape& shape, MemoryBudget& budget) override {
    shape_ = shape;
    raster_.begin(shape, budget);
  }
  std::uint8_t* next_row() override { return raster_.next_row(); }
  void finish() override { raster_.finish(); }
  const ImageShape& shape() const { return shape_; }
  const Bytes& raster() const { return raster_.raster(); }

 private:
  ImageShape shape_;
  LogoRasterSink raster_;
};

// Margin, raster header of at most the logo box, the dot rows, margin reset and line feed.
void check_raster(const Bytes& raster) {
  LV_FUZZ_CHECK(raster.size() >= 17);
  const std::size_t margin = raster[2] | std::size_t{raster[3]} << 8;
  const std::size_t row_bytes = raster[8] | std::size_t{raster[9]} << 8;
  const std::size_t rows = raster[10] | std::size_t{raster[11]} << 8;
  LV_FUZZ_CHECK(raster[0] == 0x1D && raster[1] == 0x4C);
  LV_FUZZ_CHECK(raster[4] == 0x1D && raster[5] == 0x76 && raster[6] == 0x30 && raster[7] == 0x00);
  LV_FUZZ_CHECK(row_bytes >= 1 && row_bytes <= 32 && rows >= 1 && rows <= 128);
  // Centred on the 576-dot line: the width lies within the last byte of each row.
  LV_FUZZ_CHECK(576 - 2 * margin >= 8 * row_bytes - 7 - 1 && 576 - 2 * margin <= 8 * row_bytes + 1);
  LV_FUZZ_CHECK(raster.size() == 12 + row_bytes * rows + 5);
  const std::uint8_t end[] = {0x1D, 0x4C, 0x00, 0x00, 0x0A};
  LV_FUZZ_CHECK(std::equal(std::begin(end), std::end(end), raster.end() - 5));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  MemoryBudget budget(budget_limit);
  Bytes streamed;
  ImageShape shape;
  {
    ShapeSink sink;
    watch = {.on = true};
    const Result<void> decoded = decode_image(bytes, sink, budget);
    watch.on = false;
    LV_FUZZ_CHECK(watch.peak <= budget_limit + fixed_state);
    if (!decoded) {
      LV_FUZZ_CHECK(!decoded.error().text.empty() && decoded.error().text.find('\n') == std::string::npos);
      if (budget.exceeded()) LV_FUZZ_CHECK(decoded.error().text == "Memory limit exceeded");
      return 0;
    }
    shape = sink.shape();
    streamed = sink.raster();
  }
  LV_FUZZ_CHECK(budget.left() == budget_limit);
  check_raster(streamed);

  if (std::uint64_t{shape.width} * shape.height > compared_pixels) return 0;
  const Result<DecodedImage> whole = decode_image(bytes);
  LV_FUZZ_CHECK(whole.has_value());
  LV_FUZZ_CHECK(whole->width == shape.width && whole->height == shape.height && whole->colour == shape.colour);
  LV_FUZZ_CHECK(logo_raster(*whole) == streamed);
  return 0;
}
