#pragma once
// What a receipt printer will print of a receipt text in a character set, for the console to show
// before anything is printed.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "printing/receipt_charset.hpp"

namespace lv::printing {

struct UnprintableCharacter {
  char32_t code_point;
  std::size_t count;                         // how often the text holds it
  std::vector<CharacterSet> holding_sets;    // the sets that could print it
};

struct ReceiptPreview {
  // The text with every character the set cannot hold as "?", line ends and marker lines as they
  // were. "As sent" changes nothing: the printer shows bytes above ASCII from its own table.
  std::string printed;
  std::size_t replaced = 0;
  std::vector<UnprintableCharacter> unprintable;  // in the order of their first appearance
  bool non_ascii = false;                         // whether a text line holds any character above ASCII
  std::vector<CharacterSet> sets_holding_all;     // the code pages and UTF-8 that hold every character
};

ReceiptPreview preview_receipt(std::string_view text, CharacterSet set);

}  // namespace lv::printing
