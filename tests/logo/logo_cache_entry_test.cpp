// The logo cache's file format: what is written reads back, and nothing damaged is taken.
#include "logo/logo_cache_entry.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "base/sha256.hpp"

namespace lv::logo {
namespace {

// The 12 x 3 test logo's raster text.
constexpr std::string_view pattern_logo = "1d4c1a011d76300002000300ff00aaa0fff01d4c00000a";

// A complete, valid entry. The damage cases search its file text for pieces such as "aaa0" and
// "max-age=60", so a change to these values must be carried over to them.
LogoCacheEntry sample_entry() {
  // The 1234 milliseconds give the time a fraction of a second, so a format that kept whole
  // seconds only would fail to read back equal.
  const SystemTime at = std::chrono::sys_days(std::chrono::year(2025) / 6 / 1) + std::chrono::milliseconds(1234);
  return {"http://shop.example/logo.png",
          std::string(pattern_logo),
          {{.cache_control = "max-age=60", .date = "Sun, 01 Jun 2025 00:00:01 GMT", .etag = "\"v1\""}, at, at}};
}

// Compares each part by itself, so a failure names the part that was lost.
TEST(LogoCacheEntry, ReadsBackWhatWasWritten) {
  const LogoCacheEntry entry = sample_entry();
  const auto text = entry_file_text(entry);
  ASSERT_TRUE(text);
  const auto read = read_entry_file(*text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->url, entry.url);
  EXPECT_EQ(read->raster, entry.raster);
  EXPECT_EQ(read->response.headers, entry.response.headers);
  EXPECT_EQ(read->response.request_time, entry.response.request_time);
  EXPECT_EQ(read->response.response_time, entry.response.response_time);
}

// A function from the valid file text to a damaged one, with the name of its test.
struct DamageCase {
  const char* name;
  std::function<std::string(std::string)> damage;
};

class DamagedEntryFile : public ::testing::TestWithParam<DamageCase> {};

// Starts from text that ReadsBackWhatWasWritten shows to be readable, so a refusal is due to the
// damage.
TEST_P(DamagedEntryFile, IsNotTaken) {
  const auto text = entry_file_text(sample_entry());
  ASSERT_TRUE(text);
  EXPECT_FALSE(read_entry_file(GetParam().damage(*text)));
}

// Changes the first match only. Without a match the text stays valid and DamagedEntryFile fails,
// so an outdated search text does not go unnoticed.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The change with the digest made anew, so that only the checks of the content can refuse it.
std::string redigested(const std::string& text, std::string_view from, std::string_view to) {
  // The file begins with 64 hex digits of SHA-256 and a line break, 65 characters in all; the JSON
  // that the digest covers comes after them.
  const std::string json = replaced(text.substr(65), from, to);
  return sha256_hex(json) + "\n" + json;
}

// The first five cases leave digest and content in disagreement; the last four have a matching
// digest and must fail on a value. The wrong length adds two hex digits, one whole byte. The line
// break is written as JSON escapes, so the JSON still parses and the header value holds it. The
// time gets a 9 put before its digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedEntryFile,
    ::testing::Values(
        DamageCase{"Empty", [](std::string) { return std::string(); }},
        DamageCase{"CutShort", [](std::string text) { return text.substr(0, text.size() - 10); }},
        DamageCase{"OneDotChanged", [](std::string text) { return replaced(text, "aaa0", "aab0"); }},
        DamageCase{"DigestChanged", [](std::string text) { text[0] = text[0] == '0' ? '1' : '0'; return text; }},
        DamageCase{"NotJson", [](std::string text) { return text.substr(0, 65) + "garbage"; }},
        DamageCase{"RasterOfTheWrongLength", [](std::string text) { return redigested(text, "fff01d4c", "fff0001d4c"); }},
        DamageCase{"RasterInCapitals", [](std::string text) { return redigested(text, "aaa0", "AAA0"); }},
        DamageCase{"HeaderWithALineBreak", [](std::string text) { return redigested(text, "max-age=60", "max-age=60\\r\\nX-Evil: 1"); }},
        DamageCase{"TimeBeyondTheYear2200", [](std::string text) { return redigested(text, "\"request_time\":", "\"request_time\":9"); }}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace lv::logo

