#include "base/json_input.hpp"

#include <gtest/gtest.h>

namespace lv::bridge {
namespace {

TEST(NestsWithin, CountsOnlyTheBracketsOutsideStrings) {
  struct Case {
    std::string_view text;
    std::size_t depth;
  };
  for (const Case& c : {Case{"1", 0}, Case{R"("[[{")", 0}, Case{"[]", 1}, Case{"[[],[],{}]", 2},
                        Case{R"(["[[[",["]"]])", 2}, Case{R"({"a\"[[":[1]})", 2}, Case{R"(["\\",[[]]])", 3},
                        Case{R"({"k":{"k":{"k":[]}}})", 4}, Case{"]]][[", 2}}) {
    EXPECT_TRUE(nests_within(c.text, c.depth)) << c.text;
    if (c.depth > 0) {
      EXPECT_FALSE(nests_within(c.text, c.depth - 1)) << c.text;
    }
  }
}

TEST(ParseJson, RefusesWhatIsDeeperThanTheBoundOrNotJson) {
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const auto refused = parse_json(deep);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "JSON nested deeper than 256 levels is refused");
  EXPECT_TRUE(parse_json(std::string(256, '[') + std::string(256, ']')));
  EXPECT_FALSE(parse_json(std::string(257, '[') + std::string(257, ']')));
  EXPECT_EQ(parse_json("[1,").error().text, "not valid JSON");
  EXPECT_EQ(parse_json(R"({"a":[1,{"b":null}]})")->dump(), R"({"a":[1,{"b":null}]})");
}

// The JSON library stops reading at a NUL byte: without the check, the text before it was taken
// for the whole (found by the fuzzer with a call followed by NULs and junk).
TEST(ParseJson, RefusesATextWithANulByteWhereverItIs) {
  using namespace std::string_literals;
  for (const std::string& text : {"{}\0junk"s, "{\"a\":1}\0"s, "\0{}"s, "[1,\0 2]"s, "\"a\0b\""s}) {
    const auto parsed = parse_json(text);
    ASSERT_FALSE(parsed) << testing::PrintToString(text);
    EXPECT_EQ(parsed.error().text, "not valid JSON");
  }
  // An escaped NUL is a character of a string like any other.
  EXPECT_EQ(parse_json(R"({"a":"\u0000"})")->at("a").get<std::string>(), "\0"s);
}

TEST(QuotePrefix, ShowsTheStartOfAValueOnWholeCharacters) {
  EXPECT_EQ(quote_prefix("short"), "short");
  EXPECT_EQ(quote_prefix(std::string(48, 'a')), std::string(48, 'a'));
  EXPECT_EQ(quote_prefix(std::string(49, 'a')), std::string(48, 'a') + "...");
  // A euro sign takes three bytes: sixteen fit in 48, the seventeenth is not cut in half.
  std::string euros;
  for (int i = 0; i < 17; ++i) euros += "\u20ac";
  EXPECT_EQ(quote_prefix(euros), euros.substr(0, 48) + "...");
  EXPECT_EQ(quote_prefix(std::string(47, 'a') + "\u20ac"), std::string(47, 'a') + "...");
}

}  // namespace
}  // namespace lv::bridge
