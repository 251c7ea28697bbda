#pragma once
// UTF-8 and character-class helpers shared by every layer.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lv::text {

inline constexpr char32_t replacement_character = U'\uFFFD';

struct Decoded {
  char32_t code_point;  // U+FFFD for an invalid sequence
  std::size_t length;   // bytes taken; an invalid sequence takes its maximal subpart (at least 1)
  bool valid;
};

// Decodes the code point at the start of a non-empty byte string.
Decoded decode_one(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Each maximal invalid subpart becomes one U+FFFD; valid text is returned unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

// The Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without leading and trailing White_Space characters; invalid bytes count as text.
std::string_view trim_white_space(std::string_view utf8);

// True when the text is empty or holds only White_Space characters.
bool is_blank(std::string_view utf8);

// Only the letters A to Z are lowered; every other byte is kept.
std::string ascii_lower(std::string_view text);

// Number of code points (an invalid subpart counts as one).
std::size_t count_code_points(std::string_view utf8);

// Text bound for a system call that ends strings at a NUL byte is refused whole, with one message,
// rather than cut short there.
Result<void> refuse_nul_bytes(std::initializer_list<std::string_view> texts);
Result<void> refuse_nul_bytes(std::string_view first, std::span<const std::string> rest);

}  // namespace lv::text
