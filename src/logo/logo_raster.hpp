#pragma once
// The logo raster: a decoded logo as centred, thresholded ESC/POS raster bytes, and their text.
#include <string>

#include "base/bytes.hpp"
#include "logo/decoded_image.hpp"

namespace lv::logo {

// Left margin, raster header, the dots row by row, margin reset, line feed. Never fails; the
// image must be at least 1 x 1 with samples matching its size and colour type.
Bytes logo_raster(const DecodedImage& image);

// Two lower-case hexadecimal digits a byte, nothing else.
std::string hex_text(const Bytes& bytes);

// The text that the logo command replies with.
std::string logo_raster_text(const DecodedImage& image);

}  // namespace lv::logo
