#pragma once
#include <vector>

#include "base/error.hpp"
#include "platform/printer_state.hpp"

namespace lv::platform::posix {
// The scheduler's queues and classes, in its order, each with its state, from one
// CUPS-Get-Printers request.
Result<std::vector<InstalledPrinter>> cups_installed_printers();
}  // namespace lv::platform::posix
