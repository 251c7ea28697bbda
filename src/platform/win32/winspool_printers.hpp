#pragma once
// The Windows spooler's printers and their state: the PRINTER_STATUS_* bits and the work-offline
// attribute of level 2 read as a state and reasons, in one place for the listing and for a job's
// printer.
#include <windows.h>

#include <vector>

#include "base/error.hpp"
#include "platform/printer_state.hpp"

namespace lv::platform::win32 {
// The local and connected printers as EnumPrinters (level 2) reports them, each with its state
// from the spooler's status bits and the work-offline attribute.
Result<std::vector<InstalledPrinter>> winspool_installed_printers();

// The printer an OpenPrinterW handle is open on, as GetPrinterW (level 2) reports it now.
Result<InstalledPrinter> winspool_printer(HANDLE printer);
}  // namespace lv::platform::win32
