#include "logo/logo_raster.hpp"

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "logo/lanczos_resampler.hpp"
#include "logo/raster_size.hpp"

namespace lv::logo {

namespace {

constexpr std::uint32_t print_line_dots = 576;
constexpr float black_below = 160.0F;

struct Rgba8 {
  std::uint8_t r, g, b, a;
};

std::uint8_t to_8_bit(std::uint8_t sample) { return sample; }
std::uint8_t to_8_bit(std::uint16_t sample) { return static_cast<std::uint8_t>((sample + 128U) / 257U); }

// Every pixel read as 8-bit RGBA: grey spreads to the three colours, a missing alpha is opaque.
template <class T>
std::vector<Rgba8> to_rgba8(std::span<const T> samples, ColourType colour, std::size_t pixels) {
  std::vector<Rgba8> out(pixels);
  const std::size_t channels = channel_count(colour);
  for (std::size_t p = 0; p < pixels; ++p) {
    const T* s = samples.data() + p * channels;
    switch (colour) {
      case ColourType::grey: out[p] = {to_8_bit(s[0]), to_8_bit(s[0]), to_8_bit(s[0]), 255}; break;
      case ColourType::grey_alpha: out[p] = {to_8_bit(s[0]), to_8_bit(s[0]), to_8_bit(s[0]), to_8_bit(s[1])}; break;
      case ColourType::rgb: out[p] = {to_8_bit(s[0]), to_8_bit(s[1]), to_8_bit(s[2]), 255}; break;
      case ColourType::rgba: out[p] = {to_8_bit(s[0]), to_8_bit(s[1]), to_8_bit(s[2]), to_8_bit(s[3])}; break;
    }
  }
  return out;
}

// Composites the pixel onto opaque white and decides its dot. The arithmetic is single precision
// throughout, including the coverage (a + 1) - a, which for some alphas falls just short of 1
// and leaves the canvas alpha at 254.
bool is_black(Rgba8 pixel) {
  float red = 255.0F, green = 255.0F, blue = 255.0F;
  int canvas_alpha = 255;
  if (pixel.a == 255) {
    red = pixel.r;
    green = pixel.g;
    blue = pixel.b;
  } else if (pixel.a != 0) {
    const float a = static_cast<float>(pixel.a) / 255.0F;
    const float coverage = (a + 1.0F) - a;
    const auto blend = [&](std::uint8_t c) {
      return static_cast<float>(static_cast<int>(((1.0F - a) + (static_cast<float>(c) / 255.0F) * a) / coverage * 255.0F));
    };
    red = blend(pixel.r);
    green = blend(pixel.g);
    blue = blend(pixel.b);
    canvas_alpha = static_cast<int>(coverage * 255.0F);
  }
  const float luminance = (0.299F * red + 0.587F * green) + 0.114F * blue;
  const float a = static_cast<float>(canvas_alpha) / 255.0F;
  const float value = (1.0F - a) * 255.0F + luminance * a;
  return value < black_below;
}

void put_u16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFFU));
  out.push_back(static_cast<std::uint8_t>((value >> 8U) & 0xFFU));
}

// Packs the canvas into the logo raster: the fitted pixels at its top left, white elsewhere.
Bytes assemble(const RasterSize& size, const std::vector<Rgba8>& pixels) {
  const std::uint32_t width = size.target_width;
  const std::uint32_t height = size.target_height;
  const std::uint32_t row_bytes = (width + 7) / 8;
  Bytes out;
  out.reserve(std::size_t{row_bytes} * height + 20);
  out.insert(out.end(), {0x1D, 0x4C});
  put_u16(out, (print_line_dots - width) / 2);
  out.insert(out.end(), {0x1D, 0x76, 0x30, 0x00});
  put_u16(out, row_bytes);
  put_u16(out, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t row_start = out.size();
    out.resize(row_start + row_bytes, 0);
    // Outside the fitted pixels the canvas is white: no dot.
    if (y >= size.fitted_height) continue;
    for (std::uint32_t x = 0; x < size.fitted_width; ++x) {
      if (is_black(pixels[std::size_t{y} * size.fitted_width + x]))
        out[row_start + x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
    }
  }
  out.insert(out.end(), {0x1D, 0x4C, 0x00, 0x00, 0x0A});
  return out;
}

}  // namespace

// The rows on their way to the fitted size, in the image's own sample type.
class LogoRasterSink::Pixels {
 public:
  virtual ~Pixels() = default;
  virtual std::uint8_t* next_row() = 0;
  // The fitted pixels as 8-bit RGBA, once every row is in.
  virtual std::vector<Rgba8> finish() = 0;
  virtual const RasterSize& size() const = 0;
};

namespace {

template <class T>
class FittedPixels final : public LogoRasterSink::Pixels {
 public:
  FittedPixels(const ImageShape& shape, MemoryBudget& budget)
      : size_(raster_size(shape.width, shape.height)),
        colour_(shape.colour),
        row_samples_(std::size_t{shape.width} * channel_count(shape.colour)) {
    if (size_.resample) {
      row_claim_ = BudgetClaim(budget, bytes_of(row_samples_, sizeof(T)));
      resampler_.emplace(channel_count(shape.colour), shape.width, shape.height, size_.fitted_width, size_.fitted_height,
                         budget);
      row_.resize(row_samples_);
    } else {
      samples_.reserve(row_samples_ * shape.height);
    }
  }

  std::uint8_t* next_row() override {
    if (!resampler_) {
      const std::size_t start = samples_.size();
      samples_.resize(start + row_samples_);
      return reinterpret_cast<std::uint8_t*>(samples_.data() + start);
    }
    // The row handed out before is complete once the next one is asked for.
    if (row_pending_) resampler_->add_row(row_.data());
    row_pending_ = true;
    return reinterpret_cast<std::uint8_t*>(row_.data());
  }

  std::vector<Rgba8> finish() override {
    const std::size_t pixels = std::size_t{size_.fitted_width} * size_.fitted_height;
    if (!resampler_) return to_rgba8(std::span<const T>(samples_), colour_, pixels);
    if (row_pending_) resampler_->add_row(row_.data());
    row_pending_ = false;
    const std::vector<T> resampled = resampler_->finish();
    return to_rgba8(std::span<const T>(resampled), colour_, pixels);
  }

  const RasterSize& size() const override { return size_; }

 private:
  RasterSize size_;
  ColourType colour_;
  std::size_t row_samples_;
  std::optional<Resampler<T>> resampler_;
  BudgetClaim row_claim_;
  std::vector<T> row_;      // the row being filled, when resampling
  bool row_pending_ = false;
  std::vector<T> samples_;  // the whole image, when it is used as it is
};

}  // namespace

LogoRasterSink::LogoRasterSink() = default;
LogoRasterSink::~LogoRasterSink() = default;

// Only a resampled image takes from the budget: one that fits the logo box is at most 256 x 128.
void LogoRasterSink::begin(const ImageShape& shape, MemoryBudget& budget) {
  if (shape.bits == 16)
    pixels_ = std::make_unique<FittedPixels<std::uint16_t>>(shape, budget);
  else
    pixels_ = std::make_unique<FittedPixels<std::uint8_t>>(shape, budget);
}

std::uint8_t* LogoRasterSink::next_row() { return pixels_->next_row(); }

void LogoRasterSink::finish() {
  const std::vector<Rgba8> pixels = pixels_->finish();
  raster_ = assemble(pixels_->size(), pixels);
}

Bytes logo_raster(const DecodedImage& image) {
  // The image is already decoded; only the conversion's own buffers count here. The budget
  // outlives the sink that takes from it.
  MemoryBudget budget;
  LogoRasterSink sink;
  const int bits = std::holds_alternative<std::vector<std::uint16_t>>(image.samples) ? 16 : 8;
  const ImageShape shape{image.width, image.height, image.colour, bits};
  sink.begin(shape, budget);
  const auto* samples = std::visit([](const auto& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }, image.samples);
  const std::size_t row_bytes = shape.row_bytes();
  for (std::size_t y = 0; y < image.height; ++y) std::memcpy(sink.next_row(), samples + y * row_bytes, row_bytes);
  sink.finish();
  return sink.raster();
}

std::string hex_text(const Bytes& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    text.push_back(digits[byte >> 4U]);
    text.push_back(digits[byte & 0x0FU]);
  }
  return text;
}

std::string logo_raster_text(const DecodedImage& image) { return hex_text(logo_raster(image)); }

}  // namespace lv::logo
