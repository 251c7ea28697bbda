#pragma once
// Which route a print job takes, decided from the printer's id alone.
#include <string_view>

namespace lv::printing {

enum class PrinterClass { preview, receipt, virtual_document, standard };

inline constexpr std::string_view preview_printer_id = "preview-pdf";

bool is_receipt_printer(std::string_view name);
bool is_virtual_document_printer(std::string_view name);
PrinterClass classify_printer(std::string_view printer_id);

}  // namespace lv::printing
