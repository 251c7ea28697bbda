/*
 * Decodes small image fixtures and checks the result at two levels: the samples that decode_image
 * returns, and the printer text that rasterize_image returns. Tables of files drive most tests: a
 * row gives a file and what it must decode to, the file it must match, or the error it must fail
 * with. Single tests then look at what a table row cannot show, such as the alpha of pixels around
 * a GIF frame or the exact dots of a resampled image. The two levels are tied together by
 * converting a wholly decoded image and comparing it with the text made row by row. The tests
 * share no state beyond the fixture files, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/bytes.hpp"
#include "logo/image_decoder.hpp"
#include "logo/logo_command.hpp"
#include "logo/logo_raster.hpp"
#include "fixtures.hpp"

namespace lv::logo {
namespace {

Bytes read_fixture(std::string_view name) {
  std::ifstream file(testing::fixture_path(name), std::ios::binary);
  // A missing fixture is reported here but does not stop the test: the stream then yields no bytes
  // and the caller goes on with empty data. In FailsWith such data gives the "could not be
  // determined" text, so this check is what tells a lost file from a real rejection.
  EXPECT_TRUE(file) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Test names from file names: "logo.png" gives "logo_png".
template <class Case>
std::string file_test_name(const ::testing::TestParamInfo<Case>& case_info) {
  // GoogleTest takes only letters, digits and underscores in these names, and they must be unique
  // within a suite. A file may therefore stand in only one row of a table, and "a.b" and "a_b"
  // could not stand together.
  std::string name = case_info.param.file;
  for (char& ch : name)
    if (ch == '.') ch = '_';
  return name;
}

// One row of the decoding table. It describes the image as decoded, not as stored in the file.
struct DecodeCase {
  const char* file;
  ColourType colour;
  // Bits of one decoded sample, compared with the element size of the decoded vector: 8 for
  // std::uint8_t, 16 for a two-byte type.
  int bits;
  std::uint32_t width, height;
  // Compared from sample 0 on for as long as the list is, so it can reach past the first pixel:
  // grey16.png has one channel and lists two values, which are both pixels of its 2 x 1 image. An
  // empty list checks no sample.
  std::vector<unsigned> first_pixel;  // the samples of the top-left pixel
  friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.file; }
};

class DecodesAs : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodesAs, ColourTypeDepthSizeAndSamples) {
  const DecodeCase& c = GetParam();
  const auto image = decode_image(read_fixture(c.file));
  ASSERT_TRUE(image) << image.error().text;
  EXPECT_EQ(image->colour, c.colour);
  EXPECT_EQ(image->width, c.width);
  EXPECT_EQ(image->height, c.height);
  // The samples are a variant of vectors by depth, and the visitor is compiled for each
  // alternative. An ASSERT inside it leaves only the lambda, which is enough here because nothing
  // follows the visit.
  std::visit(
      [&](const auto& samples) {
        EXPECT_EQ(sizeof(samples[0]) * 8, static_cast<std::size_t>(c.bits));
        // This must stay an ASSERT ahead of the loop, since the loop indexes the vector unchecked.
        // Widening the width first makes the whole product std::size_t. For logo.png it is 12 * 3
        // * 3 = 108 samples, for rgba.png 12 * 3 * 4 = 144.
        ASSERT_EQ(samples.size(), std::size_t{c.width} * c.height * channel_count(c.colour));
        for (std::size_t i = 0; i < c.first_pixel.size(); ++i) EXPECT_EQ(samples[i], c.first_pixel[i]) << i;
      },
      image->samples);
}

// Lossy images are checked only for samples that compression cannot move far: black stays
// within a few steps of 0, so those rows give no first pixel.
INSTANTIATE_TEST_SUITE_P(
    Files, DecodesAs,
    ::testing::Values(DecodeCase{"logo.png", ColourType::rgb, 8, 12, 3, {0, 0, 0}},
                      DecodeCase{"grey.png", ColourType::grey, 8, 12, 3, {0}},
                      DecodeCase{"interlaced.png", ColourType::grey, 8, 12, 3, {0}},
                      DecodeCase{"bilevel.png", ColourType::grey, 8, 12, 3, {0}},
                      DecodeCase{"grey_alpha.png", ColourType::grey_alpha, 8, 12, 3, {0, 255}},
                      DecodeCase{"rgba.png", ColourType::rgba, 8, 12, 3, {0, 0, 0, 255}},
                      DecodeCase{"palette.png", ColourType::rgb, 8, 12, 3, {0, 0, 0}},
                      DecodeCase{"palette_transparent.png", ColourType::rgba, 8, 12, 3, {0, 0, 0, 255}},
                      DecodeCase{"grey_transparent.png", ColourType::grey_alpha, 8, 12, 3, {0, 255}},
                      DecodeCase{"grey16.png", ColourType::grey, 16, 2, 1, {0x1234, 0xA0B1}},
                      DecodeCase{"rgb16.png", ColourType::rgb, 16, 1, 1, {0, 0, 0}},
                      DecodeCase{"rgba16.png", ColourType::rgba, 16, 1, 1, {0x0102, 0x0304, 0x0506, 0xFFFE}},
                      DecodeCase{"black.jpg", ColourType::rgb, 8, 12, 3, {}},
                      DecodeCase{"black_grey.jpg", ColourType::grey, 8, 12, 3, {}},
                      DecodeCase{"black_cmyk.jpg", ColourType::rgb, 8, 12, 3, {}},
                      DecodeCase{"black_progressive.jpg", ColourType::rgb, 8, 12, 3, {}},
                      DecodeCase{"logo.gif", ColourType::rgba, 8, 12, 3, {0, 0, 0, 255}},
                      DecodeCase{"transparent.gif", ColourType::rgba, 8, 12, 3, {0, 0, 0, 255}},
                      DecodeCase{"animated.gif", ColourType::rgba, 8, 12, 3, {0, 0, 0, 255}},
                      DecodeCase{"framed.gif", ColourType::rgba, 8, 4, 4, {0, 0, 0, 0}},
                      DecodeCase{"groups.webp", ColourType::rgb, 8, 64, 64, {0, 0, 0}},
                      DecodeCase{"lossless.webp", ColourType::rgb, 8, 12, 3, {0, 0, 0}},
                      DecodeCase{"lossless_alpha.webp", ColourType::rgba, 8, 12, 3, {0, 0, 0, 255}},
                      DecodeCase{"black.webp", ColourType::rgb, 8, 12, 3, {}},
                      DecodeCase{"animated.webp", ColourType::rgba, 8, 12, 3, {0, 0, 0, 255}}),
    file_test_name<DecodeCase>);

TEST(ImageDecoder, CmykJpegInksBecomeRgb) {
  // Full black ink is black, no ink is white, give or take compression.
  for (const auto& [file, expected] : {std::pair<const char*, int>{"black_cmyk.jpg", 0}, {"white_cmyk.jpg", 255}}) {
    const auto image = decode_image(read_fixture(file));
    ASSERT_TRUE(image) << image.error().text;
    // The tolerance of 3 allows 0 to 3 for black and 252 to 255 for white, so inks read the wrong
    // way round fail at the first sample. std::get throws if the image was decoded to another
    // sample type, which also fails the test.
    for (const std::uint8_t sample : std::get<std::vector<std::uint8_t>>(image->samples)) ASSERT_NEAR(sample, expected, 3) << file;
  }
}

TEST(ImageDecoder, AGifFrameSitsOnItsLogicalScreenAndTheRestIsTransparent) {
  const auto image = decode_image(read_fixture("framed.gif"));
  ASSERT_TRUE(image) << image.error().text;
  const auto& samples = std::get<std::vector<std::uint8_t>>(image->samples);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      // The frame covers columns and rows 1 and 2 of the 4 x 4 screen, leaving a border one pixel
      // wide.
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      // Four samples a pixel, alpha last: pixel (1, 1) is number 5, so its alpha is sample 23. The
      // size that this index relies on is checked by the framed.gif row of DecodesAs.
      EXPECT_EQ(samples[(y * 4 + x) * 4 + 3], inside ? 255 : 0) << x << "," << y;
    }
  }
}

TEST(ImageDecoder, ATransparentGifColourKeepsItsColourWithAlphaZero) {
  const auto image = decode_image(read_fixture("transparent.gif"));
  ASSERT_TRUE(image) << image.error().text;
  const auto& samples = std::get<std::vector<std::uint8_t>>(image->samples);
  // Row 0: the first 8 pixels use the opaque black colour, the rest the transparent red.
  const auto pixel = [&](std::size_t x) { return std::vector<unsigned>(samples.begin() + static_cast<std::ptrdiff_t>(x * 4), samples.begin() + static_cast<std::ptrdiff_t>(x * 4 + 4)); };
  // Pixels 7 and 8 lie on either side of the change of colour, at samples 28 to 31 and 32 to 35,
  // so a shift by one pixel would show.
  EXPECT_EQ(pixel(7), (std::vector<unsigned>{0, 0, 0, 255}));
  EXPECT_EQ(pixel(8), (std::vector<unsigned>{255, 0, 0, 0}));
}

TEST(ImageDecoder, OnlyTheLinesOfAFrameThatLieOnItsScreenAreDecoded) {
  // A 16000 x 16000 frame on a 2 x 2 screen whose data ends after its second line.
  const auto image = decode_image(read_fixture("offscreen_frame.gif"));
  // Success is the point here: a decoder that went on to the third line would run out of data, and
  // one that held the whole frame as RGBA would need 16000 * 16000 * 4 = 1,024,000,000 bytes.
  ASSERT_TRUE(image) << image.error().text;
  EXPECT_EQ(image->width, 2U);
  EXPECT_EQ(image->height, 2U);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(image->samples), (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
}

// Two files that hold the same picture. Only the first gives the test its name.
struct SamePictureCase {
  const char* file;
  const char* same_as;
  friend void PrintTo(const SamePictureCase& c, std::ostream* os) { *os << c.file << " and " << c.same_as; }
};

class SamePicture : public ::testing::TestWithParam<SamePictureCase> {};

TEST_P(SamePicture, GivesTheSameRasterInEitherFormat) {
  const auto text = rasterize_image(read_fixture(GetParam().file));
  const auto same = rasterize_image(read_fixture(GetParam().same_as));
  ASSERT_TRUE(text) << text.error();
  ASSERT_TRUE(same) << same.error();
  // The texts must be equal to the last dot, so both files of a pair have to be in lossless
  // formats.
  EXPECT_EQ(*text, *same);
}

// The transparent bars are resampled: the colour under alpha 0 reaches the bars' edges, so a GIF
// that blackened its transparent colour would print a dark fringe the PNG has not.
INSTANTIATE_TEST_SUITE_P(Files, SamePicture,
                         ::testing::Values(SamePictureCase{"logo.gif", "logo.png"},
                                           SamePictureCase{"transparent.gif", "palette_transparent.png"},
                                           SamePictureCase{"bars_transparent.gif", "bars_transparent.png"}),
                         file_test_name<SamePictureCase>);

// The command converts rows as they are decoded; converting the whole decoded image must give
// the same text, also when the image is resampled.
TEST(ImageDecoder, ConvertingRowsAsTheyComeMatchesConvertingTheWholeImage) {
  // The files mix formats, an interlaced image, 16-bit samples with alpha, and images with and
  // without resampling.
  for (const char* file : {"halves.png", "halves.jpg", "halves.webp", "interlaced.png", "rgba16.png", "logo.gif"}) {
    const Bytes data = read_fixture(file);
    const auto whole = decode_image(data);
    ASSERT_TRUE(whole) << whole.error().text;
    const auto streamed = rasterize_image(data);
    ASSERT_TRUE(streamed) << streamed.error();
    // Exact equality holds for the JPEG too, because both paths start from the same compressed
    // data and differ only in when rows are converted.
    EXPECT_EQ(*streamed, logo_raster_text(*whole)) << file;
  }
}

TEST(ImageDecoder, AResampledPngKeepsItsEdge) {
  const auto text = rasterize_image(read_fixture("halves.png"));
  ASSERT_TRUE(text) << text.error();
  // 256 x 128 dots, 32 bytes a row: 16 bytes of black, then 16 of white, in every row.
  const std::string row = std::string(32, 'f') + std::string(32, '0');
  // The text is hexadecimal, two digits a byte, so a row is 64 digits and the 128 rows are 8192.
  std::string dots;
  for (int y = 0; y < 128; ++y) dots += row;
  // A single grey dot spread across the edge by resampling would change a row and fail the
  // comparison.
  EXPECT_EQ(*text, "1d4ca0001d76300020008000" + dots + "1d4c00000a");
}

struct FailureCase {
  const char* file;
  const char* text;  // the whole text, or its start when it ends in "..."
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.file; }
};

class FailsWith : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailsWith, OneLineOfText) {
  const auto image = decode_image(read_fixture(GetParam().file));
  ASSERT_FALSE(image);
  const std::string& text = image.error().text;
  const std::string_view expected = GetParam().text;
  // Rows ending in "..." leave the cause open, while the others pin the whole message, so
  // rewording one of those in the decoder means changing its row here.
  if (expected.ends_with("...")) {
    // The decoder's own cause follows the prefix.
    const std::string_view prefix = expected.substr(0, expected.size() - 3);
    EXPECT_TRUE(text.starts_with(prefix)) << text;
    // The prefix alone is not enough: a message that stops after "could not be decoded: " names no
    // cause and fails.
    EXPECT_GT(text.size(), prefix.size()) << text;
  } else {
    EXPECT_EQ(text, expected);
  }
  // This applies to both kinds of row, and matters most for the open ones, where a line break in
  // the cause would pass the prefix check.
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

// The rows cover formats that are refused or not recognised, images over the memory limit, broken
// or oversized PNG chunks, limits on GIF code size and JPEG scans, and damaged data.
INSTANTIATE_TEST_SUITE_P(
    Files, FailsWith,
    ::testing::Values(FailureCase{"logo.bmp", "The image format BMP is not supported"},
                      FailureCase{"logo.tiff", "The image format TIFF is not supported"},
                      FailureCase{"logo.ico", "The image format ICO is not supported"},
                      FailureCase{"logo.svg", "The image format could not be determined"},
                      FailureCase{"error.html", "The image format could not be determined"},
                      FailureCase{"empty.bin", "The image format could not be determined"},
                      FailureCase{"huge.png", "Memory limit exceeded"}, FailureCase{"wide.png", "Memory limit exceeded"}, FailureCase{"huge.jpg", "Memory limit exceeded"},
                      FailureCase{"huge.gif", "Memory limit exceeded"}, FailureCase{"huge.webp", "Memory limit exceeded"},
                      FailureCase{"bomb_wide.png", "Memory limit exceeded"},
                      FailureCase{"bomb_tall_interlaced.png", "Memory limit exceeded"},
                      FailureCase{"bomb_header.png", "Memory limit exceeded"},
                      FailureCase{"bomb_header_interlaced.png", "Memory limit exceeded"},
                      FailureCase{"bomb_chunk_tEXt.png", "The PNG image could not be decoded: unexpected end of file"},
                      FailureCase{"bomb_chunk_zTXt.png", "The PNG image could not be decoded: unexpected end of file"},
                      FailureCase{"bomb_chunk_iTXt.png", "The PNG image could not be decoded: unexpected end of file"},
                      FailureCase{"bomb_chunk_iCCP.png", "The PNG image could not be decoded: unexpected end of file"},
                      FailureCase{"bomb_chunk_sPLT.png", "The PNG image could not be decoded: unexpected end of file"},
                      FailureCase{"bomb_chunk_pCAL.png", "The PNG image could not be decoded: unexpected end of file"},
                      FailureCase{"bomb_chunk_eXIf.png", "The PNG image could not be decoded: unexpected end of file"},
                      FailureCase{"bomb_chunk_abCd.png", "The PNG image could not be decoded: unexpected end of file"},
                      FailureCase{"bomb_frame.gif", "Memory limit exceeded"},
                      FailureCase{"bomb_lossless.webp", "Memory limit exceeded"},
                      FailureCase{"bomb_groups_1024.webp", "Memory limit exceeded"},
                      FailureCase{"code_size_9.gif", "The GIF image could not be decoded: the LZW minimum code size is 9 bits, more than 8"},
                      FailureCase{"bomb_scans.jpg", "The JPEG image could not be decoded: more than 100 scans"},
                      FailureCase{"truncated.png", "The PNG image could not be decoded: ..."},
                      FailureCase{"corrupt.png", "The PNG image could not be decoded: ..."},
                      FailureCase{"truncated.jpg", "The JPEG image could not be decoded: ..."},
                      FailureCase{"truncated.gif", "The GIF image could not be decoded: ..."},
                      FailureCase{"truncated.webp", "The WebP image could not be decoded: ..."}),
    file_test_name<FailureCase>);

}  // namespace
}  // namespace lv::logo
