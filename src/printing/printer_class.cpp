/*
 * Decides which route a printer's jobs take. The preview id comes before everything else, then a
 * route chosen by hand; only with the automatic choice are the words in the name searched, receipt
 * words before file printer words. The classifying functions and explain_route each go through
 * this order themselves, so a change to it must be made in both, or the reason shown no longer
 * fits the route taken.
 */
#include "printing/printer_class.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/text.hpp"

namespace lv::printing {

namespace {

// Substrings of the ASCII lower-case name, no word boundaries: "pos-" and "pos " end in a
// hyphen and a blank on purpose.
constexpr std::array<std::string_view, 15> receipt_keywords{
    "receipt", "thermal", "esc/pos", "escpos", "pos-",   "pos ",   "tm-", "epson",
    "star",    "bixolon", "xprinter", "citizen", "rongta", "sewoo", "tsp"};

// The longer phrases stand before the words they contain, so that the reason quotes the fuller
// match: "Microsoft Print to PDF" is explained by 'print to pdf', not by 'pdf'.
constexpr std::array<std::string_view, 7> virtual_document_words{
    "print to pdf", "pdf", "xps document", "xps", "document writer", "onenote", "one note"};

// The first of the words that the ASCII lower-case name contains, or an empty view.
template <std::size_t N>
std::string_view first_contained(std::string_view name, const std::array<std::string_view, N>& words) {
  const std::string lower = text::ascii_lower(name);
  // The order of the list decides, not the position in the name: "EPSON TM-T88" yields "tm-",
  // which is listed before "epson". The words must be lower case themselves, as only the name is
  // converted.
  const auto it = std::ranges::find_if(words, [&](std::string_view w) { return lower.find(w) != std::string::npos; });
  // An empty view stands for no match, so the lists must not hold an empty word; it would also be
  // found in every name.
  return it == words.end() ? std::string_view{} : *it;
}

PrinterClass class_of(RouteChoice route) {
  switch (route) {
    case RouteChoice::receipt: return PrinterClass::receipt;
    case RouteChoice::document: return PrinterClass::standard;
    case RouteChoice::virtual_document: return PrinterClass::virtual_document;
    // The automatic choice has no class of its own. Callers must handle it beforehand, because
    // going on from here is undefined behaviour.
    case RouteChoice::automatic: break;
  }
  std::unreachable();
}

}  // namespace

bool is_receipt_printer(std::string_view name) { return !first_contained(name, receipt_keywords).empty(); }

bool is_virtual_document_printer(std::string_view name) { return !first_contained(name, virtual_document_words).empty(); }

PrinterClass classify_printer(std::string_view printer_id) {
  if (printer_id == preview_printer_id) return PrinterClass::preview;
  // Receipt words are tried first, so a name with words of both kinds, such as "Receipt PDF",
  // counts as a receipt printer.
  if (is_receipt_printer(printer_id)) return PrinterClass::receipt;
  if (is_virtual_document_printer(printer_id)) return PrinterClass::virtual_document;
  return PrinterClass::standard;
}

PrinterClass classify_printer(std::string_view printer_id, RouteChoice route) {
  // The preview id is passed to the name rule even when a route is set, since that rule answers
  // preview for it before looking at words. The same test keeps the automatic choice away from
  // class_of.
  if (printer_id == preview_printer_id || route == RouteChoice::automatic) return classify_printer(printer_id);
  return class_of(route);
}

RouteDecision explain_route(std::string_view printer_id, RouteChoice route) {
  if (printer_id == preview_printer_id) return {PrinterClass::preview, "the preview printer"};
  if (route != RouteChoice::automatic) return {class_of(route), "set by the technician"};
  // Searched directly and not through is_receipt_printer, because the reason needs the word that
  // matched.
  if (const auto word = first_contained(printer_id, receipt_keywords); !word.empty())
    return {PrinterClass::receipt, "its name contains '" + std::string(word) + "'"};
  if (const auto word = first_contained(printer_id, virtual_document_words); !word.empty())
    return {PrinterClass::virtual_document, "its name contains '" + std::string(word) + "'"};
  return {PrinterClass::standard, "its name contains no receipt or file printer word"};
}

std::string_view printer_class_name(PrinterClass printer_class) {
  switch (printer_class) {
    case PrinterClass::preview: return "preview";
    case PrinterClass::receipt: return "receipt";
    case PrinterClass::virtual_document: return "virtual_document";
    case PrinterClass::standard: return "standard";
  }
  std::unreachable();
}

}  // namespace lv::printing
