/*
 * Turns UTF-8 receipt text into the bytes of a printer's character set and builds the command that
 * selects that set. The sets table ties each set to its name, code page and usual table number,
 * and the small lookups all read from it. holds() and append_converted() share code_page_byte(),
 * so for a code page they agree on which characters can be printed.
 */
#include "printing/receipt_charset.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace lv::printing {

namespace {

// A set without a code page has common_number 0, which append_selection() never sends.
struct SetInfo {
  CharacterSet set;
  std::string_view name;
  std::optional<CodePage> code_page;
  std::uint8_t common_number;
};

constexpr std::array<SetInfo, 8> sets{{
    {CharacterSet::as_sent, "as-sent", std::nullopt, 0},
    {CharacterSet::cp437, "cp437", CodePage::cp437, 0},
    {CharacterSet::cp850, "cp850", CodePage::cp850, 2},
    {CharacterSet::cp852, "cp852", CodePage::cp852, 18},
    {CharacterSet::cp858, "cp858", CodePage::cp858, 19},
    {CharacterSet::cp866, "cp866", CodePage::cp866, 17},
    {CharacterSet::cp1252, "cp1252", CodePage::cp1252, 16},
    {CharacterSet::utf8, "utf-8", std::nullopt, 0},
}};

// The result of the search is dereferenced unchecked, so every CharacterSet value must have a row
// in sets. The order of the rows does not matter.
const SetInfo& info(CharacterSet set) {
  return *std::ranges::find(sets, set, &SetInfo::set);
}

std::optional<std::uint8_t> code_page_byte(CodePage page, char32_t code_point) {
  if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
  const auto table = code_page_table(page);
  // The binary search needs the table sorted by ascending code point. For a missing character it
  // stops at the next higher entry, hence the equality test after it.
  const auto it = std::ranges::lower_bound(table, code_point, {}, &CodePageEntry::code_point);
  if (it == table.end() || it->code_point != code_point) return std::nullopt;
  return it->byte;
}

constexpr std::uint8_t replacement = '?';

}  // namespace

std::string_view character_set_name(CharacterSet set) { return info(set).name; }

std::optional<CharacterSet> character_set_named(std::string_view name) {
  const auto it = std::ranges::find(sets, name, &SetInfo::name);
  if (it == sets.end()) return std::nullopt;
  return it->set;
}

std::optional<CodePage> code_page_of(CharacterSet set) { return info(set).code_page; }

std::uint8_t common_table_number(CharacterSet set) { return info(set).common_number; }

ReceiptCharset with_common_number(CharacterSet set) { return {.set = set, .table_number = common_table_number(set)}; }

bool holds(CharacterSet set, char32_t code_point) {
  // Surrogates, 0xD800 to 0xDFFF, are not characters and have no valid UTF-8 form.
  if (set == CharacterSet::utf8) return code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
  if (const auto page = code_page_of(set)) return code_page_byte(*page, code_point).has_value();
  return code_point < 0x80;
}

void append_selection(Bytes& out, const ReceiptCharset& charset) {
  if (charset.set == CharacterSet::utf8) {
    // FS ( C, pL pH = 2, function 48 (select the character encoding), m = 2 (UTF-8).
    out.insert(out.end(), {0x1C, 0x28, 0x43, 0x02, 0x00, 0x30, 0x02});
  } else if (code_page_of(charset.set)) {
    // The number comes from the printer's settings, not from the sets table. With 19 the bytes are
    // 1B 74 13.
    out.insert(out.end(), {0x1B, 0x74, charset.table_number});  // ESC t n
  }
}

// Example: CP866 has no é, so the five UTF-8 bytes of "Café" become the four bytes "Caf?" and the
// result is 1.
std::size_t append_converted(Bytes& out, std::string_view line, CharacterSet set) {
  if (set == CharacterSet::as_sent) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(line.data());
    out.insert(out.end(), first, first + line.size());
    return 0;
  }
  // As-sent text has already returned, so from here on an empty page can only mean UTF-8.
  const std::optional<CodePage> page = code_page_of(set);
  std::size_t replaced = 0;
  while (!line.empty()) {
    const auto lead = static_cast<unsigned char>(line.front());
    if (lead < 0x80) {  // ASCII is the same in every set
      out.push_back(lead);
      line.remove_prefix(1);
      continue;
    }
    // Each pass must shorten the line, so the loop relies on a decoded length of at least 1, for
    // invalid sequences too.
    const text::Decoded d = text::decode_one(line);
    const std::string_view sequence = line.substr(0, d.length);
    line.remove_prefix(d.length);
    if (!d.valid) {
      out.push_back(replacement);
      ++replaced;
    } else if (!page) {  // UTF-8: a valid sequence goes as it is
      out.insert(out.end(), sequence.begin(), sequence.end());
    } else if (const auto byte = code_page_byte(*page, d.code_point)) {
      out.push_back(*byte);
    } else {
      out.push_back(replacement);
      ++replaced;
    }
  }
  return replaced;
}

}  // namespace lv::printing
