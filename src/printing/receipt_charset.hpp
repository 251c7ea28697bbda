#pragma once
// The character set a receipt printer is sent its text in: the bytes as the page gave them, a
// code page chosen with ESC t n, or UTF-8 chosen with FS ( C.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.hpp"
#include "printing/charset_tables.hpp"

namespace lv::printing {

enum class CharacterSet { as_sent, cp437, cp850, cp852, cp858, cp866, cp1252, utf8 };

inline constexpr std::array<CharacterSet, 8> all_character_sets{
    CharacterSet::as_sent, CharacterSet::cp437, CharacterSet::cp850,  CharacterSet::cp852,
    CharacterSet::cp858,   CharacterSet::cp866, CharacterSet::cp1252, CharacterSet::utf8};

// "as-sent", "cp437", "cp850", "cp852", "cp858", "cp866", "cp1252", "utf-8": the names in settings
// files, command arguments and lvctl.
std::string_view character_set_name(CharacterSet set);
std::optional<CharacterSet> character_set_named(std::string_view name);

// The code page behind a set; nothing for "as sent" and UTF-8.
std::optional<CodePage> code_page_of(CharacterSet set);

// The ESC t number most printers give the set's code page (0 for CP437, 2 CP850, 18 CP852,
// 19 CP858, 17 CP866, 16 WPC1252); makers differ, so a printer's settings may name another.
std::uint8_t common_table_number(CharacterSet set);

struct ReceiptCharset {
  CharacterSet set = CharacterSet::as_sent;
  std::uint8_t table_number = 0;  // ESC t n; used by the code pages only

  bool operator==(const ReceiptCharset&) const = default;
};

// The set with its common table number.
ReceiptCharset with_common_number(CharacterSet set);

// Whether the set can print the character. "As sent" holds ASCII only: anything above it is
// printed from whatever table the printer has selected.
bool holds(CharacterSet set, char32_t code_point);

// The command that selects the set, sent once after the preamble: ESC t n for a code page,
// FS ( C function 48 with UTF-8 for UTF-8, nothing for "as sent".
void append_selection(Bytes& out, const ReceiptCharset& charset);

// Appends one text line converted from UTF-8 into the set, each character the set cannot hold
// (and each invalid UTF-8 sequence) as "?"; returns how many were replaced. "As sent" copies the
// bytes unchanged and replaces nothing.
std::size_t append_converted(Bytes& out, std::string_view utf8_line, CharacterSet set);

}  // namespace lv::printing
