// The UTF-8 helpers over arbitrary bytes: decoding stays inside the text, lossy decoding yields
// valid text, trimming returns a part of its input and agrees with a forward walk over the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_input.hpp"
#include "base/text.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace lv;

struct Piece {
  std::size_t begin;
  std::size_t end;
  bool white;
};

// The text cut into characters front to back, each invalid subpart one character of text.
std::vector<Piece> pieces_of(std::string_view s) {
  std::vector<Piece> pieces;
  for (std::size_t at = 0; at < s.size();) {
    const text::Decoded d = text::decode_one(s.substr(at));
    LV_FUZZ_CHECK(d.length >= 1 && d.length <= 4 && d.length <= s.size() - at);
    if (d.valid) {
      LV_FUZZ_CHECK(d.code_point <= 0x10FFFF && (d.code_point < 0xD800 || d.code_point > 0xDFFF));
      std::string again;
      text::append_utf8(again, d.code_point);
      LV_FUZZ_CHECK(again == s.substr(at, d.length));
    } else {
      LV_FUZZ_CHECK(d.code_point == text::replacement_character);
    }
    pieces.push_back({at, at + d.length, d.valid && text::is_white_space(d.code_point)});
    at += d.length;
  }
  return pieces;
}

void check_trim(std::string_view s, const std::vector<Piece>& pieces) {
  const std::string_view trimmed = text::trim_white_space(s);
  // A part of the input itself, not a copy.
  LV_FUZZ_CHECK(trimmed.data() >= s.data() && trimmed.data() + trimmed.size() <= s.data() + s.size());
  std::size_t first = 0;
  while (first < pieces.size() && pieces[first].white) ++first;
  std::size_t last = pieces.size();
  while (last > first && pieces[last - 1].white) --last;
  const std::size_t begin = first < last ? pieces[first].begin : 0;
  const std::size_t end = first < last ? pieces[last - 1].end : 0;
  LV_FUZZ_CHECK(trimmed.size() == end - begin);
  if (!trimmed.empty()) LV_FUZZ_CHECK(static_cast<std::size_t>(trimmed.data() - s.data()) == begin);
  LV_FUZZ_CHECK(text::is_blank(s) == trimmed.empty());
  LV_FUZZ_CHECK(text::trim_white_space(trimmed) == trimmed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libFuzzer's buffer is exactly `size` bytes: a read past its end is an AddressSanitizer report.
  const std::string_view s(reinterpret_cast<const char*>(data), size);
  const std::vector<Piece> pieces = pieces_of(s);

  bool valid = true;
  for (const Piece& piece : pieces) valid = valid && text::decode_one(s.substr(piece.begin)).valid;
  LV_FUZZ_CHECK(text::is_valid_utf8(s) == valid);
  LV_FUZZ_CHECK(text::count_code_points(s) == pieces.size());

  const std::string lossy = text::decode_utf8_lossy(s);
  LV_FUZZ_CHECK(text::is_valid_utf8(lossy));
  LV_FUZZ_CHECK(text::count_code_points(lossy) == pieces.size());
  if (valid) LV_FUZZ_CHECK(lossy == s);

  check_trim(s, pieces);

  const std::string lower = text::ascii_lower(s);
  LV_FUZZ_CHECK(lower.size() == s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    LV_FUZZ_CHECK(lower[i] == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c));
  }

  LV_FUZZ_CHECK(text::refuse_nul_bytes({s}).has_value() == (s.find('\0') == std::string_view::npos));

  // A quotation is the whole text, or a prefix of it that ends between characters, then "...".
  const std::string quoted = quote_prefix(s);
  if (quoted != s) {
    LV_FUZZ_CHECK(quoted.ends_with("..."));
    const std::string_view shown = std::string_view(quoted).substr(0, quoted.size() - 3);
    LV_FUZZ_CHECK(shown.size() < s.size() && s.starts_with(shown));
    bool on_boundary = shown.empty();
    for (const Piece& piece : pieces) on_boundary = on_boundary || piece.end == shown.size();
    LV_FUZZ_CHECK(on_boundary);
  }
  return 0;
}
