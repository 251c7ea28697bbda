#pragma once
// The logo raster: a decoded logo as centred, thresholded ESC/POS raster bytes, and their text.
#include <memory>
#include <string>

#include "base/bytes.hpp"
#include "logo/decoded_image.hpp"
#include "logo/image_rows.hpp"

namespace lv::logo {

// Converts an image as its rows arrive (see RowSink): an image that fits the logo box is kept as
// it comes; a larger one is resampled row by row, so it is never held whole.
class LogoRasterSink final : public RowSink {
 public:
  LogoRasterSink();
  ~LogoRasterSink() override;
  LogoRasterSink(const LogoRasterSink&) = delete;
  LogoRasterSink& operator=(const LogoRasterSink&) = delete;

  void begin(const ImageShape& shape, MemoryBudget& budget) override;
  std::uint8_t* next_row() override;
  void finish() override;

  // Left margin, raster header, the dots row by row, margin reset, line feed; after finish().
  const Bytes& raster() const { return raster_; }

  // The rows on their way to the fitted size (defined where it is used).
  class Pixels;

 private:
  std::unique_ptr<Pixels> pixels_;
  Bytes raster_;
};

// The same for an image decoded whole. Never fails; the image must be at least 1 x 1 with
// samples matching its size and colour type.
Bytes logo_raster(const DecodedImage& image);

// Two lower-case hexadecimal digits a byte, nothing else.
std::string hex_text(const Bytes& bytes);

// The text that the logo command replies with.
std::string logo_raster_text(const DecodedImage& image);

}  // namespace lv::logo
