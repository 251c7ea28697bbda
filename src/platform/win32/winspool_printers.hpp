#pragma once
#include <vector>

#include "base/error.hpp"
#include "platform/printer_state.hpp"

namespace lv::platform::win32 {
// The local and connected printers as EnumPrinters (level 2) reports them, each with its state
// from the spooler's status bits and the work-offline attribute.
Result<std::vector<InstalledPrinter>> winspool_installed_printers();
}  // namespace lv::platform::win32
