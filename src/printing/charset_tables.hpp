#pragma once
// The receipt code pages' characters above ASCII, generated at build time from Python's codecs
// (tools/make-charset-tables.py). ASCII is the same in every one of them and is not listed.
#include <cstdint>
#include <span>

namespace lv::printing {

enum class CodePage { cp437, cp850, cp852, cp858, cp866, cp1252 };

struct CodePageEntry {
  char32_t code_point;
  std::uint8_t byte;
};

// Sorted by code point, one entry a character the code page holds.
std::span<const CodePageEntry> code_page_table(CodePage page);

}  // namespace lv::printing
