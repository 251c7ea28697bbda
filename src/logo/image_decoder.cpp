#include "logo/image_decoder.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "logo/decode_time.hpp"
#include "logo/image_formats.hpp"

namespace lv::logo {

namespace {

bool starts_with(std::span<const std::uint8_t> data, std::string_view signature, std::size_t at = 0) {
  return data.size() >= at + signature.size() &&
         std::equal(signature.begin(), signature.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char s, std::uint8_t d) { return static_cast<std::uint8_t>(s) == d; });
}

// Formats that are recognised by their signature but not decoded.
std::optional<std::string_view> unsupported_format(std::span<const std::uint8_t> data) {
  using namespace std::string_view_literals;
  if (starts_with(data, "BM"sv)) return "BMP";
  if (starts_with(data, "II*\0"sv) || starts_with(data, "MM\0*"sv)) return "TIFF";
  if (starts_with(data, "\0\0\1\0"sv) || starts_with(data, "\0\0\2\0"sv)) return "ICO";
  if (starts_with(data, "qoif"sv)) return "QOI";
  if (starts_with(data, "\x76\x2f\x31\x01"sv)) return "OpenEXR";
  if (starts_with(data, "#?RADIANCE"sv) || starts_with(data, "#?RGBE"sv)) return "Radiance HDR";
  if (starts_with(data, "DDS "sv)) return "DDS";
  if (starts_with(data, "farbfeld"sv)) return "farbfeld";
  if (starts_with(data, "ftypavif"sv, 4) || starts_with(data, "ftypavis"sv, 4)) return "AVIF";
  if (starts_with(data, "\xFF\x0A"sv) || starts_with(data, "\0\0\0\x0CJXL \r\n\x87\n"sv)) return "JPEG XL";
  if (data.size() >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7' &&
      (data[2] == ' ' || data[2] == '\t' || data[2] == '\n' || data[2] == '\r'))
    return "PNM";
  return std::nullopt;
}

// Collects the rows into one decoded image. The samples are reserved once and grow a row at a
// time, so each row is cleared just before the decoder fills it, not the whole image up front.
class CollectedImage final : public RowSink {
 public:
  // A second copy of the decoded image (see CountedImage), so it takes from the budget again.
  void begin(const ImageShape& shape, MemoryBudget& budget) override {
    claim_ = BudgetClaim(budget, bytes_of(shape.height, shape.row_bytes()));
    image_ = DecodedImage{shape.width, shape.height, shape.colour, {}};
    const std::size_t samples = std::size_t{shape.height} * shape.row_bytes() / (shape.bits == 16 ? 2 : 1);
    if (shape.bits == 16)
      image_.samples.emplace<std::vector<std::uint16_t>>().reserve(samples);
    else
      image_.samples.emplace<std::vector<std::uint8_t>>().reserve(samples);
    row_samples_ = shape.row_bytes() / (shape.bits == 16 ? 2 : 1);
  }

  std::uint8_t* next_row() override {
    return std::visit(
        [&](auto& samples) {
          const std::size_t start = samples.size();
          samples.resize(start + row_samples_);
          return reinterpret_cast<std::uint8_t*>(samples.data() + start);
        },
        image_.samples);
  }

  void finish() override {}

  // The image outlives the decoding and its budget.
  DecodedImage take() {
    claim_.release();
    return std::move(image_);
  }

 private:
  BudgetClaim claim_;
  DecodedImage image_;
  std::size_t row_samples_ = 0;
};

// The decoded image counts whole, once, whether a decoder holds it (an interlaced PNG, a GIF's
// screen, a WebP) or hands its rows on as they come: its size bounds the work of decoding as well
// as the memory of keeping it, so a file cannot unpack into more pixels than the limit because
// the conversion happens to read them a row at a time.
class CountedImage final : public RowSink {
 public:
  explicit CountedImage(RowSink& sink) : sink_(sink) {}

  void begin(const ImageShape& shape, MemoryBudget& budget) override {
    claim_ = BudgetClaim(budget, bytes_of(shape.height, shape.row_bytes()));
    sink_.begin(shape, budget);
  }
  std::uint8_t* next_row() override { return sink_.next_row(); }
  void finish() override { sink_.finish(); }

 private:
  RowSink& sink_;
  BudgetClaim claim_;
};

Result<void> decode_as_its_format(std::span<const std::uint8_t> data, RowSink& sink, MemoryBudget& budget) {
  using namespace std::string_view_literals;
  if (starts_with(data, "\x89PNG\r\n\x1a\n"sv)) return formats::decode_png(data, sink, budget);
  if (starts_with(data, "\xFF\xD8\xFF"sv)) return formats::decode_jpeg(data, sink, budget);
  if (starts_with(data, "GIF87a"sv) || starts_with(data, "GIF89a"sv)) return formats::decode_gif(data, sink, budget);
  if (starts_with(data, "RIFF"sv) && starts_with(data, "WEBP"sv, 8)) return formats::decode_webp(data, sink, budget);
  if (const auto format = unsupported_format(data))
    return fail("The image format " + std::string(*format) + " is not supported");
  return fail("The image format could not be determined");
}

}  // namespace

// A claim the budget refuses throws, and so does work charged after the time is up; an
// allocation the budget refused, or a callback stopped by the time, inside a codec makes the codec
// fail in its own words ("out of memory" and the like), which the limit explains better. The
// decoding's bound covers the sink's work too: the conversion runs as the rows arrive.
Result<void> decode_image(std::span<const std::uint8_t> data, RowSink& sink, MemoryBudget& budget) {
  const TimeBound bound;
  try {
    CountedImage counted(sink);
    auto decoded = decode_as_its_format(data, counted, budget);
    if (!decoded && budget.exceeded()) return formats::memory_limit_exceeded();
    if (!decoded && decode_time_is_up()) return formats::took_too_long();
    return decoded;
  } catch (const std::bad_alloc&) {
    return formats::memory_limit_exceeded();
  } catch (const DecodeTimeExceeded&) {
    return formats::took_too_long();
  }
}

Result<DecodedImage> decode_image(std::span<const std::uint8_t> data) {
  MemoryBudget budget;
  if (!budget.take(data.size())) return formats::memory_limit_exceeded();
  CollectedImage collected;
  auto decoded = decode_image(data, collected, budget);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return collected.take();
}

namespace formats {

std::size_t pixel_bytes(std::uint64_t width, std::uint64_t height, std::size_t bytes_per_pixel) {
  return bytes_of(bytes_of(width, bytes_per_pixel), height);
}

void hand_over(const std::uint8_t* samples, const ImageShape& shape, RowSink& sink) {
  const std::size_t row_bytes = shape.row_bytes();
  for (std::size_t y = 0; y < shape.height; ++y) {
    std::memcpy(sink.next_row(), samples + y * row_bytes, row_bytes);
    charge_decode_time(row_work(row_bytes));
  }
  sink.finish();
}

std::unexpected<Error> memory_limit_exceeded() { return fail("Memory limit exceeded"); }

std::unexpected<Error> took_too_long() { return fail("The image took too long to decode"); }

std::unexpected<Error> decoding_failed(std::string_view format, std::string_view cause) {
  std::string text = "The " + std::string(format) + " image could not be decoded: " + std::string(cause);
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return fail(std::move(text));
}

}  // namespace formats

}  // namespace lv::logo
