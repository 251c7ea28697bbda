/*
 * Checks the conversions between UTF-8 and UTF-16. Valid text makes a round trip on which the
 * strict and the lossy conversion to UTF-8 must agree. Malformed text is then tried in both
 * directions: broken UTF-8 is replaced, while an unpaired surrogate makes to_utf8 return nothing
 * and to_utf8_lossy put in U+FFFD.
 */
#include "platform/win32/utf16.hpp"

#include <gtest/gtest.h>

#include "support/param_label.hpp"

namespace lv::platform::win32 {
namespace {

struct TextCase {
  std::string utf8;
  std::wstring utf16;
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << testing::param_label(c.utf8); }
};

class Utf16RoundTrip : public ::testing::TestWithParam<TextCase> {};

TEST_P(Utf16RoundTrip, ConvertsBothWays) {
  EXPECT_EQ(to_utf16(GetParam().utf8), GetParam().utf16);
  EXPECT_EQ(to_utf8(GetParam().utf16), GetParam().utf8);
  EXPECT_EQ(to_utf8_lossy(GetParam().utf16), GetParam().utf8);
}

// The emoji takes four bytes in UTF-8 and a surrogate pair in UTF-16. The last case gives its
// length, 3, so that the zero in the middle does not end the string.
INSTANTIATE_TEST_SUITE_P(Cases, Utf16RoundTrip,
                         ::testing::Values(TextCase{"", L""}, TextCase{"Kitchen 1", L"Kitchen 1"},
                                           TextCase{"K\xC3\xBC" "che", L"K\u00FCche"},
                                           TextCase{"\xE2\x82\xAC\xE2\x80\x99", L"\u20AC\u2019"},
                                           TextCase{"\xF0\x9F\x98\x80!", L"\U0001F600!"},
                                           TextCase{std::string("a\0b", 3), std::wstring(L"a\0b", 3)}));

TEST(Utf16, InvalidUtf8BecomesOneReplacementCharacterEach) {
  // The cut-off sequence E2 82 gives one replacement, not one per byte, so five bytes become four
  // characters.
  EXPECT_EQ(to_utf16("a\xFF" "b\xE2\x82"), L"a\uFFFDb\uFFFD");
}

struct SurrogateCase {
  std::wstring utf16;
  std::string lossy;
  // Named by the lossy form, in which the unpaired surrogate shows as U+FFFD.
  friend void PrintTo(const SurrogateCase& c, std::ostream* os) { *os << testing::param_label(c.lossy); }
};

class UnpairedSurrogate : public ::testing::TestWithParam<SurrogateCase> {};

TEST_P(UnpairedSurrogate, IsRefusedStrictlyAndReplacedLossily) {
  EXPECT_EQ(to_utf8(GetParam().utf16), std::nullopt);
  EXPECT_EQ(to_utf8_lossy(GetParam().utf16), GetParam().lossy);
}

// Covers a high surrogate before a letter, a lone low one, a high one at the end, and a reversed
// pair, which gives two replacements. EF BF BD is U+FFFD in UTF-8.
INSTANTIATE_TEST_SUITE_P(Cases, UnpairedSurrogate,
                         ::testing::Values(SurrogateCase{std::wstring{L'a', wchar_t(0xD800), L'b'}, "a\xEF\xBF\xBD" "b"},
                                           SurrogateCase{std::wstring{wchar_t(0xDC00)}, "\xEF\xBF\xBD"},
                                           SurrogateCase{std::wstring{L'x', wchar_t(0xD83D)}, "x\xEF\xBF\xBD"},
                                           // A low surrogate before a high one is no pair.
                                           SurrogateCase{std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)},
                                                         "\xEF\xBF\xBD\xEF\xBF\xBD"}));

}  // namespace
}  // namespace lv::platform::win32
