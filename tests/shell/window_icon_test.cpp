#include "shell/window_icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <variant>
#include <vector>

#include "logo/image_decoder.hpp"

namespace lv::shell {
namespace {

std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built-in pixels are the committed 32 px PNG, decoded: the raw file was not left behind
// when the icon was redrawn. (That the window shows them is checked on the real window.)
TEST(WindowIcon, BuiltInPixelsAreThe32PixelPngDecoded) {
  const std::vector<std::uint8_t> png = read_file(LV_ICONS_DIR "/32x32.png");
  ASSERT_FALSE(png.empty());
  auto decoded = logo::decode_image(png);
  ASSERT_TRUE(decoded) << decoded.error().text;
  ASSERT_EQ(decoded->width, 32u);
  ASSERT_EQ(decoded->height, 32u);
  ASSERT_EQ(decoded->colour, logo::ColourType::rgba);
  const auto* samples = std::get_if<std::vector<std::uint8_t>>(&decoded->samples);
  ASSERT_NE(samples, nullptr);

  const std::span<const std::uint8_t> icon = default_window_icon();
  ASSERT_EQ(icon.size(), std::size_t{4096});
  EXPECT_TRUE(std::ranges::equal(icon, *samples));
  // Partly transparent (rounded corners) and partly opaque: the alpha channel is really there.
  EXPECT_EQ(icon[3], 0);
  EXPECT_EQ(icon[(16 * 32 + 16) * 4 + 3], 255);
}

}  // namespace
}  // namespace lv::shell
