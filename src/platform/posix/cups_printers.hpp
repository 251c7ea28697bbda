#pragma once
#include <cups/cups.h>

#include <array>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "platform/printer_state.hpp"

namespace lv::platform::posix {

// Reads the attributes of one printer that begin at `attr` (the printer group of an answer) up to
// the group's end, where `attr` is left; nothing when the group names no printer.
std::optional<InstalledPrinter> read_printer_group(ipp_t* answer, ipp_attribute_t*& attr);

// The attributes read_printer_group reads, for a request's requested-attributes.
inline constexpr std::array<const char*, 4> printer_state_attributes{"printer-name", "printer-state",
                                                                     "printer-state-reasons", "printer-is-accepting-jobs"};

// The scheduler's queues and classes, in its order, each with its state, from one
// CUPS-Get-Printers request.
Result<std::vector<InstalledPrinter>> cups_installed_printers();

}  // namespace lv::platform::posix
