#include "printing/receipt_preview.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "printing/escpos.hpp"

namespace lv::printing {

namespace {

// The sets worth proposing: every one but "as sent", which holds nothing above ASCII.
std::vector<CharacterSet> sets_holding(char32_t code_point) {
  std::vector<CharacterSet> out;
  for (CharacterSet set : all_character_sets)
    if (set != CharacterSet::as_sent && holds(set, code_point)) out.push_back(set);
  return out;
}

void note_unprintable(ReceiptPreview& preview, char32_t code_point) {
  ++preview.replaced;
  const auto it = std::ranges::find(preview.unprintable, code_point, &UnprintableCharacter::code_point);
  if (it != preview.unprintable.end())
    ++it->count;
  else
    preview.unprintable.push_back({code_point, 1, sets_holding(code_point)});
}

// A text line as it will print, with what it cannot print noted.
void preview_line(ReceiptPreview& preview, std::string_view line, CharacterSet set) {
  while (!line.empty()) {
    const text::Decoded d = text::decode_one(line);
    const std::string_view sequence = line.substr(0, d.length);
    line.remove_prefix(d.length);
    if (d.code_point >= 0x80 || !d.valid) {
      preview.non_ascii = true;
      std::erase_if(preview.sets_holding_all, [&](CharacterSet s) { return !d.valid || !holds(s, d.code_point); });
    }
    if (set == CharacterSet::as_sent || (d.valid && holds(set, d.code_point))) {
      preview.printed.append(sequence);
    } else {
      preview.printed.push_back('?');
      note_unprintable(preview, d.code_point);
    }
  }
}

}  // namespace

ReceiptPreview preview_receipt(std::string_view text, CharacterSet set) {
  ReceiptPreview preview;
  preview.printed.reserve(text.size());
  preview.sets_holding_all = sets_holding(U'\0');
  // Lines end at CR LF, CR or LF, as the encoder splits them; the line ends are kept as they were.
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = text.substr(0, end);
    if (is_marker_line(line))
      preview.printed.append(line);
    else
      preview_line(preview, line, set);
    preview.printed.append(text.substr(end, text.substr(end).starts_with("\r\n") ? 2 : 1));
    text.remove_prefix(std::min(text.size(), end + (text.substr(end).starts_with("\r\n") ? 2 : 1)));
  }
  return preview;
}

}  // namespace lv::printing
