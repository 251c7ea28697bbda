#pragma once
// Which route a print job takes: the technician's choice for the printer when there is one,
// otherwise decided from the printer's id alone.
#include <string>
#include <string_view>

#include "printing/printer_settings.hpp"

namespace lv::printing {

enum class PrinterClass { preview, receipt, virtual_document, standard };

inline constexpr std::string_view preview_printer_id = "preview-pdf";

bool is_receipt_printer(std::string_view name);
bool is_virtual_document_printer(std::string_view name);
PrinterClass classify_printer(std::string_view printer_id);

// The technician's route first (the preview printer is always the preview), then the name rule.
PrinterClass classify_printer(std::string_view printer_id, RouteChoice route);

struct RouteDecision {
  PrinterClass printer_class;
  std::string reason;  // "set by the technician", "its name contains 'tm-'", ...
};

// The route with why it was chosen, as a technician reads it.
RouteDecision explain_route(std::string_view printer_id, RouteChoice route);

// "preview", "receipt", "virtual_document", "standard".
std::string_view printer_class_name(PrinterClass printer_class);

}  // namespace lv::printing
