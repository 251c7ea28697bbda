/*
 * Checks the conversion of decoded images into printer raster bytes, then the resampling beneath
 * it. Small helpers build images from sample values, and the tests compare whole hex texts, header
 * bytes or single dots read back from the raster. The later tests drive the filter weights and the
 * row-by-row resampler directly, comparing weights kept in a table with weights worked out on use.
 * A MemoryBudget is passed to both, and some tests make it refuse an allocation to see that the
 * failure is reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>

#include "logo/lanczos_resampler.hpp"
#include "logo/logo_raster.hpp"
#include "logo/raster_size.hpp"

namespace lv::logo {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Asks `at` for the pixels row by row from the top, left to right, which is the sample order the
// image expects. The size is multiplied as std::size_t so that large dimensions do not wrap at 32
// bits.
DecodedImage rgba_image(std::uint32_t width, std::uint32_t height, const std::function<Pixel(std::uint32_t, std::uint32_t)>& at) {
  std::vector<std::uint8_t> samples;
  samples.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (const std::uint8_t s : at(x, y)) samples.push_back(s);
  return {width, height, ColourType::rgba, std::move(samples)};
}

DecodedImage uniform(std::uint32_t width, std::uint32_t height, Pixel pixel) {
  return rgba_image(width, height, [&](std::uint32_t, std::uint32_t) { return pixel; });
}

constexpr Pixel black{0, 0, 0, 255};
constexpr Pixel white{255, 255, 255, 255};

// Reads one dot back. Bytes 8 and 9 hold the bytes per row, low byte first; rows start at byte 12,
// and the top bit of a byte is its leftmost dot. With 2 bytes a row, dot (9, 1) is in byte 12 + 2
// + 1 = 15 under mask 0x40. There is no range check, so x and y must lie inside the raster.
bool dot(const Bytes& raster, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t row_bytes = raster[8] | (std::uint32_t{raster[9]} << 8U);
  return (raster[12 + std::size_t{y} * row_bytes + x / 8] & (0x80U >> (x % 8))) != 0;
}

TEST(LogoRaster, OneOpaqueBlackPixelIsTheWholeKnownText) {
  // The margin 1f01, low byte first, is 287 = (576 - 1) div 2. One byte a row and one row follow,
  // then 80: the single dot in the top bit.
  EXPECT_EQ(logo_raster_text(uniform(1, 1, black)), "1d4c1f011d76300001000100801d4c00000a");
}

TEST(LogoRaster, ATransparentPixelPrintsWhiteWhateverItsColour) {
  EXPECT_EQ(logo_raster_text(uniform(1, 1, {0, 0, 0, 0})), "1d4c1f011d76300001000100001d4c00000a");
  // A second colour under zero alpha shows that the hidden colour has no influence on the dot.
  EXPECT_EQ(logo_raster_text(uniform(1, 1, {12, 200, 7, 0})), "1d4c1f011d76300001000100001d4c00000a");
}

// PrintTo makes GoogleTest show the case's name in its messages instead of the bytes of the image.
struct DotCase {
  const char* name;
  DecodedImage image;
  bool black;
  friend void PrintTo(const DotCase& c, std::ostream* os) { *os << c.name; }
};

class OnePixelDot : public ::testing::TestWithParam<DotCase> {};

TEST_P(OnePixelDot, PrintsAsExpected) {
  const Bytes raster = logo_raster(GetParam().image);
  // Twelve header bytes, one byte of dots and five closing bytes. It is an ASSERT because the next
  // line reads byte 12.
  ASSERT_EQ(raster.size(), 18U);
  EXPECT_EQ(raster[12], GetParam().black ? 0x80 : 0x00);
}

// The element type of the sample vector sets the depth: std::uint8_t makes an 8-bit image,
// std::uint16_t a 16-bit one.
DecodedImage grey8(std::uint8_t value) { return {1, 1, ColourType::grey, std::vector<std::uint8_t>{value}}; }
DecodedImage grey16(std::uint16_t value) { return {1, 1, ColourType::grey, std::vector<std::uint16_t>{value}}; }
DecodedImage grey_alpha(std::uint8_t value, std::uint8_t alpha) {
  return {1, 1, ColourType::grey_alpha, std::vector<std::uint8_t>{value, alpha}};
}
DecodedImage rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return {1, 1, ColourType::rgb, std::vector<std::uint8_t>{r, g, b}};
}
DecodedImage rgba16(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) {
  return {1, 1, ColourType::rgba, std::vector<std::uint16_t>{r, g, b, a}};
}

// The semi-transparent rows sit on either side of the threshold for their alpha; the expected
// dots were worked out by hand in 32-bit floating point, step by step.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnePixelDot,
    ::testing::Values(
        DotCase{"grey_159", grey8(159), true}, DotCase{"grey_160", grey8(160), false},
        DotCase{"red", rgb(255, 0, 0), true}, DotCase{"green", rgb(0, 255, 0), true},
        DotCase{"blue", rgb(0, 0, 255), true}, DotCase{"yellow", rgb(255, 255, 0), false},
        DotCase{"cyan", rgb(0, 255, 255), false}, DotCase{"magenta", rgb(255, 0, 255), true},
        // 16-bit samples become (x + 128) div 257: 40991 is still 159, 40992 is 160.
        DotCase{"grey16_just_below", grey16(40991), true}, DotCase{"grey16_at_threshold", grey16(40992), false},
        DotCase{"rgba16_opaque_black", rgba16(0, 0, 0, 65535), true},
        DotCase{"rgba16_nearly_transparent", rgba16(0, 0, 0, 128), false},
        DotCase{"alpha_1_black", grey_alpha(0, 1), false}, DotCase{"alpha_64_black", grey_alpha(0, 64), false},
        DotCase{"alpha_96_grey_2", grey_alpha(2, 96), true}, DotCase{"alpha_96_grey_3", grey_alpha(3, 96), false},
        DotCase{"alpha_127_grey_64", grey_alpha(64, 127), true}, DotCase{"alpha_127_grey_65", grey_alpha(65, 127), false},
        DotCase{"alpha_128_grey_65", grey_alpha(65, 128), true}, DotCase{"alpha_128_grey_66", grey_alpha(66, 128), false},
        DotCase{"alpha_129_grey_67", grey_alpha(67, 129), true}, DotCase{"alpha_129_grey_68", grey_alpha(68, 129), false},
        DotCase{"alpha_252_grey_158", grey_alpha(158, 252), true}, DotCase{"alpha_252_grey_159", grey_alpha(159, 252), false},
        DotCase{"alpha_253_grey_159", grey_alpha(159, 253), true}, DotCase{"alpha_253_grey_160", grey_alpha(160, 253), false},
        // Composites to (127, 183, 127) with luminance 159.87; only the canvas alpha of 254 that
        // alpha 128 leaves behind lifts it to 160.25, so it prints white.
        DotCase{"alpha_128_leaves_canvas_alpha_254", uniform(1, 1, {0, 112, 0, 128}), false}),
    [](const ::testing::TestParamInfo<DotCase>& case_info) { return std::string(case_info.param.name); });

TEST(LogoRaster, NineDotsWideTakeTwoBytesARowWithTheNinthDotInTheTopBit) {
  const Bytes only_last = logo_raster(rgba_image(9, 2, [](std::uint32_t x, std::uint32_t) { return x == 8 ? black : white; }));
  // Dot 8 falls in byte 8 / 8 = 1 under mask 0x80, so each row is 0080 and the seven bits after it
  // stay clear. The margin is (576 - 9) div 2 = 283, written 1b01.
  EXPECT_EQ(hex_text(only_last), "1d4c1b011d76300002000200008000801d4c00000a");
  const Bytes only_first = logo_raster(rgba_image(9, 1, [](std::uint32_t x, std::uint32_t) { return x == 0 ? black : white; }));
  EXPECT_EQ(hex_text(only_first), "1d4c1b011d76300002000100" "8000" "1d4c00000a");
}

TEST(LogoRaster, AFullBoxImageIsNotResampledAndEveryPixelIsItsOwnDot) {
  // The pattern repeats every five pixels across, out of step with the eight dots of a byte, so
  // swapped bits or a shifted row show up as wrong dots.
  const auto pattern = [](std::uint32_t x, std::uint32_t y) { return (x * 7 + y * 3) % 5 < 2 ? black : white; };
  const Bytes raster = logo_raster(rgba_image(256, 128, pattern));
  ASSERT_EQ(raster.size(), 17U + 32U * 128U);
  // Margin (576 - 256) div 2 = 160 (a000), 32 bytes a row (2000) and 128 rows (8000).
  EXPECT_EQ(hex_text(Bytes(raster.begin(), raster.begin() + 12)), "1d4ca0001d76300020008000");
  EXPECT_EQ(hex_text(Bytes(raster.end() - 5, raster.end())), "1d4c00000a");
  for (std::uint32_t y = 0; y < 128; ++y)
    for (std::uint32_t x = 0; x < 256; ++x) ASSERT_EQ(dot(raster, x, y), pattern(x, y) == black) << x << "," << y;
}

// The expected values stand in the order target width, target height, fitted width, fitted height,
// and whether the image is resampled.
struct SizeCase {
  std::uint32_t width, height;
  RasterSize expected;
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.width << 'x' << c.height; }
};

class RasterSizes : public ::testing::TestWithParam<SizeCase> {};

// The target is the size of the printed raster, the fitted size the part of it that the image
// fills. Where they differ, the remaining dots print white.
TEST_P(RasterSizes, TargetAndFittedSizes) {
  const RasterSize size = raster_size(GetParam().width, GetParam().height);
  const RasterSize& e = GetParam().expected;
  EXPECT_EQ(size.target_width, e.target_width);
  EXPECT_EQ(size.target_height, e.target_height);
  EXPECT_EQ(size.fitted_width, e.fitted_width);
  EXPECT_EQ(size.fitted_height, e.fitted_height);
  EXPECT_EQ(size.resample, e.resample);
}

// 500 x 200 shrinks by 256/500 to 256 x 102.4, so the target is 256 x 102; fitting the image into
// that is limited by the height, 102/200, which gives 255 x 102. For 10 x 1000 the target is 1 x
// 128, as 1.28 rounds to 1, and the width then limits the scale to 1/10: 1 x 100. A side that
// would round to zero, as in 100000 x 1, stays at 1.
INSTANTIATE_TEST_SUITE_P(Cases, RasterSizes,
                         ::testing::Values(SizeCase{1, 1, {1, 1, 1, 1, false}}, SizeCase{256, 128, {256, 128, 256, 128, false}},
                                           SizeCase{100, 20, {100, 20, 100, 20, false}},
                                           SizeCase{257, 128, {256, 128, 256, 128, true}},
                                           SizeCase{500, 200, {256, 102, 255, 102, true}},
                                           SizeCase{640, 480, {171, 128, 171, 128, true}},
                                           SizeCase{1024, 1024, {128, 128, 128, 128, true}},
                                           SizeCase{10, 1000, {1, 128, 1, 100, true}},
                                           SizeCase{100000, 1, {256, 1, 256, 1, true}},
                                           SizeCase{1, 100000, {1, 128, 1, 128, true}}));

// Layouts of resampled logos: header, margin and which dots print.
TEST(LogoRaster, A257By128ImageIsResampledTo256By128) {
  // One column over the box is enough to bring in the resampler. A uniform black image must come
  // out black to its edges, where the filter's window is cut, so each row is 32 bytes of 0xFF.
  const Bytes raster = logo_raster(uniform(257, 128, black));
  EXPECT_EQ(hex_text(Bytes(raster.begin(), raster.begin() + 12)), "1d4ca0001d76300020008000");
  for (std::size_t i = 12; i < 12 + 32 * 128; ++i) ASSERT_EQ(raster[i], 0xFF) << i;
}

TEST(LogoRaster, A500By200ImagePrints256By102WithItsLastColumnWhite) {
  const Bytes raster = logo_raster(uniform(500, 200, black));
  // The height 6600, low byte first, is 102 rows; the width is still a full 32 bytes although the
  // image fills only 255 dots.
  EXPECT_EQ(hex_text(Bytes(raster.begin(), raster.begin() + 12)), "1d4ca0001d76300020006600");
  ASSERT_EQ(raster.size(), 17U + 32U * 102U);
  for (std::uint32_t y = 0; y < 102; ++y) {
    for (std::uint32_t x = 0; x < 255; ++x) ASSERT_TRUE(dot(raster, x, y)) << x << "," << y;
    ASSERT_FALSE(dot(raster, 255, y)) << y;
  }
}

TEST(LogoRaster, A640By480ImagePrints171By128) {
  const Bytes raster = logo_raster(uniform(640, 480, black));
  // Margin (576 - 171) div 2 = 202; 22 bytes a row, the last holding 3 dots.
  EXPECT_EQ(hex_text(Bytes(raster.begin(), raster.begin() + 12)), "1d4cca001d76300016008000");
  ASSERT_EQ(raster.size(), 17U + 22U * 128U);
  for (std::uint32_t y = 0; y < 128; ++y) {
    for (std::uint32_t k = 0; k < 21; ++k) ASSERT_EQ(raster[12 + y * 22 + k], 0xFF);
    // 21 full bytes cover 168 dots; the remaining three are the top bits of the last byte, 0xE0,
    // and its five padding bits stay clear.
    ASSERT_EQ(raster[12 + y * 22 + 21], 0xE0);
  }
}

TEST(LogoRaster, A1024SquareImagePrints128By128) {
  const Bytes raster = logo_raster(uniform(1024, 1024, black));
  // Margin (576 - 128) div 2 = 224 (e000), with 16 bytes a row.
  EXPECT_EQ(hex_text(Bytes(raster.begin(), raster.begin() + 12)), "1d4ce0001d76300010008000");
}

TEST(LogoRaster, ATallNarrowImagePrintsOneDotWideWithItsLast28RowsWhite) {
  const Bytes raster = logo_raster(uniform(10, 1000, black));
  EXPECT_EQ(hex_text(Bytes(raster.begin(), raster.begin() + 12)), "1d4c1f011d76300001008000");
  // The image is fitted to 1 x 100 in a raster of 1 x 128, so rows 100 to 127 lie below it and
  // stay white.
  for (std::uint32_t y = 0; y < 128; ++y) EXPECT_EQ(dot(raster, 0, y), y < 100) << y;
}

TEST(LogoRaster, ResamplingKeepsAnEdgeWhereItWas) {
  // Left half black, right half white, halved: the 128th dot is the last black one.
  const Bytes raster = logo_raster(rgba_image(512, 256, [](std::uint32_t x, std::uint32_t) { return x < 256 ? black : white; }));
  // Byte 10 is the low byte of the row count; the loops below read 128 rows and rely on it.
  ASSERT_EQ(raster[10], 128);
  for (std::uint32_t y = 0; y < 128; ++y)
    for (std::uint32_t x = 0; x < 256; ++x) ASSERT_EQ(dot(raster, x, y), x < 128) << x << "," << y;
}

TEST(LogoRaster, ResamplingSixteenBitSamplesKeepsTheirFullRange) {
  // Uniform 16-bit grey just below and at the threshold after the 8-bit reading.
  for (const auto& [value, black_dots] : {std::pair<std::uint16_t, bool>{40991, true}, {40992, false}}) {
    // (40991 + 128) div 257 is 159 and (40992 + 128) div 257 is 160. The values are one 16-bit
    // step apart, so a resampled sample that drifts by a single step across the threshold changes
    // its dot.
    const DecodedImage image{512, 256, ColourType::grey, std::vector<std::uint16_t>(512U * 256U, value)};
    const Bytes raster = logo_raster(image);
    for (std::size_t i = 12; i < 12 + 32 * 128; ++i) ASSERT_EQ(raster[i], black_dots ? 0xFF : 0x00) << value;
  }
}

TEST(LogoRaster, TextIsLowerCaseHexOfEvenLength) {
  // The casts wrap at 256, which gives a mix of colours and alphas. 37 x 300 shrinks by 128/300 to
  // 15.8, so 16 dots: two bytes a row over 128 rows, as the length below expects.
  const std::string text = logo_raster_text(rgba_image(37, 300, [](std::uint32_t x, std::uint32_t y) {
    return Pixel{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y), 90, static_cast<std::uint8_t>(x * y)};
  }));
  EXPECT_EQ(text.size() % 2, 0U);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(text.size(), 2U * (17U + 2U * 128U));
}

TEST(LanczosTaps, EqualSizesGiveTheIdentity) {
  MemoryBudget budget;
  const FilterTaps taps(20, 20, budget);
  for (std::uint32_t o = 0; o < 20; ++o) {
    for (std::uint32_t k = 0; k < taps.count(o); ++k) {
      // At equal sizes each output centre sits on a source centre, and the Lanczos function is
      // zero at every other whole distance. The comparison allows a tolerance because a computed
      // sine of a multiple of pi is not exactly zero.
      const float expected = taps.first(o) + k == o ? 1.0F : 0.0F;
      EXPECT_NEAR(taps.weight(o, k), expected, 1e-6F) << o << "," << k;
    }
  }
}

TEST(LanczosTaps, HalvingSpansThreeLobesOfTheSourceOnEachSideAndSumsToOne) {
  MemoryBudget budget;
  const FilterTaps taps(100, 50, budget);
  // Output 20 has its centre at 41, half-way between the centres of samples 40 and 41; the
  // support is 6 source samples on each side.
  EXPECT_EQ(taps.first(20), 35U);
  // The window runs from 41 - 6 = 35 up to sample 46. Sample centres lie 0.5 to 5.5 from the
  // middle on both sides, so weight k must equal weight 11 - k.
  ASSERT_EQ(taps.count(20), 12U);
  float sum = 0.0F;
  for (std::uint32_t k = 0; k < 12; ++k) sum += taps.weight(20, k);
  EXPECT_NEAR(sum, 1.0F, 1e-6F);
  for (std::uint32_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(taps.weight(20, k), taps.weight(20, 11 - k)) << k;
  // At the edges the window is cut at the image border.
  EXPECT_EQ(taps.first(0), 0U);
  // Output 49 has its centre at 99 and would reach to 105; its window ends at the last of the 100
  // samples.
  EXPECT_EQ(taps.first(49) + taps.count(49), 100U);
}

TEST(LanczosTaps, KeptWeightsAreTheRawOnesDividedByTheirSum) {
  MemoryBudget budget;
  const FilterTaps kept(3000, 128, budget);
  // The final argument limits how many weights may be kept; with 0 there is no table, and
  // raw_weight works out each weight without dividing by the sum.
  const FilterTaps raw(3000, 128, budget, 0);
  ASSERT_TRUE(kept.kept());
  ASSERT_FALSE(raw.kept());
  for (std::uint32_t o = 0; o < 128; ++o) {
    ASSERT_EQ(raw.first(o), kept.first(o));
    ASSERT_EQ(raw.count(o), kept.count(o));
    // The weights are added in rising order of k because the check below is for exact equality:
    // floating-point sums depend on their order, and another one could differ in the last place.
    float sum = 0.0F;
    for (std::uint32_t k = 0; k < raw.count(o); ++k) sum += raw.raw_weight(o, k);
    for (std::uint32_t k = 0; k < kept.count(o); ++k) ASSERT_EQ(raw.raw_weight(o, k) / sum, kept.weight(o, k)) << o << "," << k;
  }
}

// Single-precision sines of angles up to 3 pi are good to about 1e-6; the run, stepped in double
// precision, stays within a few of those.
TEST(LanczosTaps, AWeightRunSteppedAlongMatchesTheWeightsWorkedOutOneByOne) {
  // An extreme reduction: 20 million source samples to 100, about 1.2 million taps an output.
  MemoryBudget budget;
  const FilterTaps taps(20000000, 100, budget);
  ASSERT_FALSE(taps.kept());
  // The support is 3 x 200,000 = 600,000 samples on each side. Outputs 0, 1 and 99 therefore have
  // windows cut at a border (the centre of output 1 is at 300,000), while output 57 has a whole
  // one.
  for (const std::uint32_t o : {0U, 1U, 57U, 99U}) {
    // A run carries its position along, so next() has to be called once for each k, in order from
    // 0. Like raw_weight, it gives weights not yet divided by their sum.
    WeightRun run = taps.run(o);
    for (std::uint32_t k = 0; k < taps.count(o); ++k) {
      const float expected = taps.raw_weight(o, k);
      const float weight = run.next();
      ASSERT_NEAR(weight, expected, 1e-5F) << o << "," << k;
    }
  }
}

TEST(LanczosTaps, TablesComeFromTheBudget) {
  MemoryBudget roomy;
  const FilterTaps kept(3000, 128, roomy);
  ASSERT_TRUE(kept.kept());
  // 128 outputs of about 141 weights each, and the positions.
  EXPECT_GT(decode_memory_limit - roomy.left(), 128U * 141U * sizeof(float));
  // 1024 bytes cannot hold tables of about 72,000. The budget refuses with std::bad_alloc, and
  // exceeded() records that the limit was the cause.
  MemoryBudget tight(1024);
  EXPECT_THROW(FilterTaps(3000, 128, tight), std::bad_alloc);
  EXPECT_TRUE(tight.exceeded());
}

// Resampling with the weights worked out as they are applied (the sums divided at the end) gives
// what the kept tables give, but for the last place of a sum: at most one step once rounded.
TEST(LanczosResampler, WeightsNotKeptGiveTheSameSamples) {
  const std::uint32_t width = 700, height = 300;
  std::vector<std::uint8_t> source(std::size_t{width} * height * 2);
  // A fixed formula gives the same uneven samples on each run; neighbouring values differ widely,
  // so each weight matters to the result.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>((i * 7919U) % 251U);
  MemoryBudget budget;
  Resampler<std::uint8_t> kept(2, width, height, 256, 110, budget);
  // The final 0 forbids keeping weights, so this resampler works them out while it applies them;
  // all else matches the first.
  Resampler<std::uint8_t> worked_out(2, width, height, 256, 110, budget, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Rows are handed over from the top, each of width x 2 samples as there are two channels, and
    // finish() is called only after the last one.
    kept.add_row(source.data() + std::size_t{y} * width * 2);
    worked_out.add_row(source.data() + std::size_t{y} * width * 2);
  }
  const std::vector<std::uint8_t> a = kept.finish();
  const std::vector<std::uint8_t> b = worked_out.finish();
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size(), 256U * 110U * 2U);
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1) << i;
}

TEST(LanczosResampler, AnIntermediateLargerThanTheBudgetIsRefusedBeforeItIsAllocated) {
  // One row of 2^29 grey samples to one output row: 2 GiB of single-precision samples.
  MemoryBudget budget;
  // The intermediate keeps the source's full width: 2^29 samples of 4 bytes each, far over the
  // budget.
  EXPECT_THROW(Resampler<std::uint8_t>(1, 1U << 29, 1, 256, 1, budget), std::bad_alloc);
  EXPECT_TRUE(budget.exceeded());
  // The refused request leaves nothing charged: the whole limit is available again.
  EXPECT_EQ(budget.left(), decode_memory_limit);
}

TEST(LogoRaster, AnExtremelyTallImageIsConvertedWithoutKeepingItsWeights) {
  // 1 x 1,000,000: about six million vertical weights, more than are kept.
  const DecodedImage image{1, 1000000, ColourType::grey, std::vector<std::uint8_t>(1000000, 0)};
  MemoryBudget budget;
  // Confirms that this reduction is too large for a table under the default limit, so the raster
  // below stands for the case of weights worked out on use.
  EXPECT_FALSE(FilterTaps(1000000, 128, budget).kept());
  const Bytes raster = logo_raster(image);
  ASSERT_EQ(raster.size(), 17U + 128U);
  // One dot a row, in the top bit: the black column must stay black in all 128 rows.
  for (std::size_t i = 12; i < 12 + 128; ++i) ASSERT_EQ(raster[i], 0x80) << i;
}

}  // namespace
}  // namespace lv::logo
