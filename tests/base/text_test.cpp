#include "base/text.hpp"

#include <gtest/gtest.h>

#include "support/param_label.hpp"

namespace lv::text {
namespace {

struct LossyCase {
  std::string input;
  std::string expected;
  friend void PrintTo(const LossyCase& c, std::ostream* os) { *os << testing::param_label(c.input); }
};

class LossyDecode : public ::testing::TestWithParam<LossyCase> {};

TEST_P(LossyDecode, ReplacesEachMaximalInvalidSubpartWithOneReplacementCharacter) {
  EXPECT_EQ(decode_utf8_lossy(GetParam().input), GetParam().expected);
}

const std::string fffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Cases, LossyDecode,
    ::testing::Values(LossyCase{"plain", "plain"}, LossyCase{"caf\xC3\xA9", "caf\xC3\xA9"},
                      LossyCase{"a\xFFz", "a" + fffd + "z"},
                      // A three-byte sequence cut after two bytes is one subpart.
                      LossyCase{"\xE2\x82z", fffd + "z"},
                      // Overlong and surrogate forms: the lead byte alone is the subpart.
                      LossyCase{"\xC0\xAF", fffd + fffd}, LossyCase{"\xED\xA0\x80", fffd + fffd + fffd},
                      LossyCase{"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
                      LossyCase{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, LossyCase{"\xF0\x9F\x98", fffd}));

TEST(Utf8, ValidityMatchesDecoding) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("Kitchen \xE2\x80\x99s"));
  EXPECT_FALSE(is_valid_utf8("\x80"));
  EXPECT_FALSE(is_valid_utf8("ok\xE2\x82"));
}

TEST(WhiteSpace, TrimsTheWholeUnicodePropertyOnBothEnds) {
  // Tab, no-break space, ideographic space, line separator, next line, narrow no-break space.
  EXPECT_EQ(trim_white_space("\t\xC2\xA0\xE3\x80\x80 Star TSP \xE2\x80\xA8\xC2\x85\xE2\x80\xAF"), "Star TSP");
  EXPECT_EQ(trim_white_space("  "), "");
  EXPECT_EQ(trim_white_space(""), "");
  // Zero-width space is not White_Space and stays.
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");
  // Invalid bytes are text, not space.
  EXPECT_EQ(trim_white_space(" \xFF "), "\xFF");
  EXPECT_TRUE(is_blank(" \t\r\n\xE2\x80\x83"));
  EXPECT_FALSE(is_blank(" x "));
}

TEST(AsciiLower, LowersOnlyAToZ) {
  EXPECT_EQ(ascii_lower("EPSON TM-T20 \xC3\x89"), "epson tm-t20 \xC3\x89");
  EXPECT_EQ(ascii_lower("[]@Z"), "[]@z");
}

TEST(CodePoints, CountsCharactersNotBytes) {
  EXPECT_EQ(count_code_points("e\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4U);
  EXPECT_EQ(count_code_points("\xFF\xFF"), 2U);
}

}  // namespace
}  // namespace lv::text
