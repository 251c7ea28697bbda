/*
 * Reads and writes UTF-8. Decoding rests on one function that takes a code point, or one broken
 * piece, from the front of the text; validation, lossy decoding, counting and trimming call it and
 * cut off the length it reports. That length is at least 1, so their loops end on broken input
 * too. Lowering ASCII letters and refusing NUL bytes work on the raw bytes and decode nothing.
 */
#include "base/text.hpp"

namespace lv::text {

namespace {

constexpr bool is_continuation(unsigned char b) { return (b & 0xC0U) == 0x80U; }

}  // namespace

// Reads the first byte unchecked, so callers test for empty text first. For E2 82 AC the lead byte
// gives 2 and asks for two more; shifting in 02 and then 2C yields U+20AC with length 3.
Decoded decode_one(std::string_view bytes) {
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  if (b0 < 0x80U) return {b0, 1, true};

  // Length and the allowed range of the second byte, as in the Unicode table of well-formed
  // sequences; a sequence broken off early is one maximal subpart.
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (b0 >= 0xC2U && b0 <= 0xDFU) {
    need = 1;
    cp = b0 & 0x1FU;
  } else if (b0 >= 0xE0U && b0 <= 0xEFU) {
    need = 2;
    cp = b0 & 0x0FU;
    // The narrowed ranges refuse a second byte that would spell a code point in more bytes than it
    // needs (after E0 and F0), a surrogate (after ED) or a value above U+10FFFF (after F4).
    if (b0 == 0xE0U) lo = 0xA0;
    if (b0 == 0xEDU) hi = 0x9F;
  } else if (b0 >= 0xF0U && b0 <= 0xF4U) {
    need = 3;
    cp = b0 & 0x07U;
    if (b0 == 0xF0U) lo = 0x90;
    if (b0 == 0xF4U) hi = 0x8F;
  } else {
    return {replacement_character, 1, false};
  }

  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= bytes.size()) return {replacement_character, i, false};
    const auto b = static_cast<unsigned char>(bytes[i]);
    const bool ok = (i == 1) ? (b >= lo && b <= hi) : is_continuation(b);
    // The offending byte is not counted: in E2 82 41 the third byte fails at i = 2, so two bytes
    // are taken and the letter A is decoded next.
    if (!ok) return {replacement_character, i, false};
    cp = (cp << 6) | (b & 0x3FU);
  }
  return {cp, i, true};
}

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const Decoded d = decode_one(bytes);
    if (!d.valid) return false;
    bytes.remove_prefix(d.length);
  }
  return true;
}

void append_utf8(std::string& out, char32_t cp) {
  auto put = [&out](unsigned v) { out.push_back(static_cast<char>(v)); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0U | (cp >> 6));
    put(0x80U | (cp & 0x3FU));
  } else if (cp < 0x10000) {
    put(0xE0U | (cp >> 12));
    put(0x80U | ((cp >> 6) & 0x3FU));
    put(0x80U | (cp & 0x3FU));
  } else {
    put(0xF0U | (cp >> 18));
    put(0x80U | ((cp >> 12) & 0x3FU));
    put(0x80U | ((cp >> 6) & 0x3FU));
    put(0x80U | (cp & 0x3FU));
  }
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  // A first guess only: a single broken byte grows to the three bytes of U+FFFD, so the output can
  // outgrow the input.
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Decoded d = decode_one(bytes);
    if (d.valid)
      out.append(bytes.substr(0, d.length));
    else
      append_utf8(out, replacement_character);
    bytes.remove_prefix(d.length);
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
  // An ASCII byte is a whole character on either side and needs no decoding.
  // Leading side: decode forwards.
  while (!s.empty()) {
    const auto b = static_cast<unsigned char>(s.front());
    if (b < 0x80U) {
      if (!is_white_space(b)) break;
      s.remove_prefix(1);
      continue;
    }
    const Decoded d = decode_one(s);
    if (!d.valid || !is_white_space(d.code_point)) break;
    s.remove_prefix(d.length);
  }
  // Trailing side: step back to the start of the last sequence (at most four bytes back).
  while (!s.empty()) {
    const auto b = static_cast<unsigned char>(s.back());
    if (b < 0x80U) {
      if (!is_white_space(b)) break;
      s.remove_suffix(1);
      continue;
    }
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && is_continuation(static_cast<unsigned char>(s[start])))
      --start;
    const Decoded d = decode_one(s.substr(start));
    // The sequence must end exactly where the text does. In E3 80 80 80 the step back reaches E3,
    // but U+3000 takes only three bytes, so the stray fourth counts as text and trimming stops.
    if (!d.valid || start + d.length != s.size() || !is_white_space(d.code_point)) break;
    s.remove_suffix(d.length);
  }
  return s;
}

bool is_blank(std::string_view s) { return trim_white_space(s).empty(); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

std::size_t count_code_points(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    s.remove_prefix(decode_one(s).length);
    ++n;
  }
  return n;
}

namespace {
bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }
}  // namespace

Result<void> refuse_nul_bytes(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts)
    if (has_nul(text)) return fail("nul byte found in provided data");
  return {};
}

// Checks `first`, then `rest` in order, and stops at the first text that holds a NUL byte.
Result<void> refuse_nul_bytes(std::string_view first, std::span<const std::string> rest) {
  if (auto clean = refuse_nul_bytes({first}); !clean) return clean;
  for (const std::string& text : rest)
    if (auto clean = refuse_nul_bytes({text}); !clean) return clean;
  return {};
}

}  // namespace lv::text
