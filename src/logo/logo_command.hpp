#pragma once
// The logo command: an image address in, the logo raster text out.
#include <expected>
#include <string>
#include <string_view>

namespace lv::logo {

// Downloads, decodes and converts the image; the failure is one line of text.
std::expected<std::string, std::string> rasterize_receipt_logo(std::string_view url);

}  // namespace lv::logo
