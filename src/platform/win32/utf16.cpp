/*
 * Converts between UTF-8 and UTF-16 one whole code point at a time. Towards UTF-16, code points
 * above U+FFFF are split into two surrogates. The way back runs through one shared walker that
 * joins the pairs, and its two callers differ only in what they make of a broken half.
 */
#include "platform/win32/utf16.hpp"

#include "base/text.hpp"

namespace lv::platform::win32 {

namespace {

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Walks the UTF-16 text; an unpaired surrogate is handed on as nothing.
template <class Sink>
bool each_code_point(std::wstring_view utf16, Sink sink) {
  bool all_paired = true;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(utf16[i]));
    if (is_high_surrogate(unit) && i + 1 < utf16.size()) {
      const auto next = static_cast<char32_t>(static_cast<std::uint16_t>(utf16[i + 1]));
      if (is_low_surrogate(next)) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        sink(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    // Only this unit is used up, so in D800 D83D DE00 the first is reported alone and the pair
    // after it is still joined.
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      all_paired = false;
      sink(std::nullopt);
      continue;
    }
    sink(unit);
  }
  return all_paired;
}

}  // namespace

std::wstring to_utf16(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const text::Decoded d = text::decode_one(utf8);
    // The loop ends only if decode_one reports a length of at least 1, for malformed input too.
    utf8.remove_prefix(d.length);
    const char32_t c = d.code_point;
    if (c >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(c));
    }
  }
  return out;
}

std::optional<std::string> to_utf8(std::wstring_view utf16) {
  std::string out;
  const bool valid = each_code_point(utf16, [&](std::optional<char32_t> c) {
    if (c) text::append_utf8(out, *c);
  });
  if (!valid) return std::nullopt;
  return out;
}

std::string to_utf8_lossy(std::wstring_view utf16) {
  std::string out;
  each_code_point(utf16, [&](std::optional<char32_t> c) { text::append_utf8(out, c.value_or(text::replacement_character)); });
  return out;
}

}  // namespace lv::platform::win32
