#include "printing/printer_class.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "base/text.hpp"

namespace lv::printing {

namespace {

// Substrings of the ASCII lower-case name, no word boundaries: "pos-" and "pos " end in a
// hyphen and a blank on purpose.
constexpr std::array<std::string_view, 15> receipt_keywords{
    "receipt", "thermal", "esc/pos", "escpos", "pos-",   "pos ",   "tm-", "epson",
    "star",    "bixolon", "xprinter", "citizen", "rongta", "sewoo", "tsp"};

constexpr std::array<std::string_view, 7> virtual_document_words{
    "print to pdf", "pdf", "xps document", "xps", "document writer", "onenote", "one note"};

template <std::size_t N>
bool contains_any(std::string_view name, const std::array<std::string_view, N>& words) {
  const std::string lower = text::ascii_lower(name);
  return std::ranges::any_of(words, [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

}  // namespace

bool is_receipt_printer(std::string_view name) { return contains_any(name, receipt_keywords); }

bool is_virtual_document_printer(std::string_view name) { return contains_any(name, virtual_document_words); }

PrinterClass classify_printer(std::string_view printer_id) {
  if (printer_id == preview_printer_id) return PrinterClass::preview;
  if (is_receipt_printer(printer_id)) return PrinterClass::receipt;
  if (is_virtual_document_printer(printer_id)) return PrinterClass::virtual_document;
  return PrinterClass::standard;
}

}  // namespace lv::printing
