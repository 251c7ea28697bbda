/*
 * Asks the spooler for printers, either the whole list or the one behind an open handle, and turns
 * each level 2 record into a state and a list of reasons. Both queries follow the same course:
 * call with an empty buffer, enlarge it to the size reported, and repeat until the call succeeds.
 * The records point into that buffer, so their text is copied out before it goes. One shared
 * conversion keeps a printer's description the same whichever way it was asked for.
 */
#include "platform/win32/winspool_printers.hpp"

#include <windows.h>
#include <winspool.h>

#include <array>

#include "platform/win32/status_bits.hpp"
#include "platform/win32/utf16.hpp"
#include "platform/win32/win32.hpp"

namespace lv::platform::win32 {

namespace {

// The PRINTER_STATUS_* bits by name, as the reasons of a printer.
constexpr std::array<StatusBit, 25> status_bits{{
    {PRINTER_STATUS_PAUSED, "PRINTER_STATUS_PAUSED"},
    {PRINTER_STATUS_ERROR, "PRINTER_STATUS_ERROR"},
    {PRINTER_STATUS_PENDING_DELETION, "PRINTER_STATUS_PENDING_DELETION"},
    {PRINTER_STATUS_PAPER_JAM, "PRINTER_STATUS_PAPER_JAM"},
    {PRINTER_STATUS_PAPER_OUT, "PRINTER_STATUS_PAPER_OUT"},
    {PRINTER_STATUS_MANUAL_FEED, "PRINTER_STATUS_MANUAL_FEED"},
    {PRINTER_STATUS_PAPER_PROBLEM, "PRINTER_STATUS_PAPER_PROBLEM"},
    {PRINTER_STATUS_OFFLINE, "PRINTER_STATUS_OFFLINE"},
    {PRINTER_STATUS_IO_ACTIVE, "PRINTER_STATUS_IO_ACTIVE"},
    {PRINTER_STATUS_BUSY, "PRINTER_STATUS_BUSY"},
    {PRINTER_STATUS_PRINTING, "PRINTER_STATUS_PRINTING"},
    {PRINTER_STATUS_OUTPUT_BIN_FULL, "PRINTER_STATUS_OUTPUT_BIN_FULL"},
    {PRINTER_STATUS_NOT_AVAILABLE, "PRINTER_STATUS_NOT_AVAILABLE"},
    {PRINTER_STATUS_WAITING, "PRINTER_STATUS_WAITING"},
    {PRINTER_STATUS_PROCESSING, "PRINTER_STATUS_PROCESSING"},
    {PRINTER_STATUS_INITIALIZING, "PRINTER_STATUS_INITIALIZING"},
    {PRINTER_STATUS_WARMING_UP, "PRINTER_STATUS_WARMING_UP"},
    {PRINTER_STATUS_TONER_LOW, "PRINTER_STATUS_TONER_LOW"},
    {PRINTER_STATUS_NO_TONER, "PRINTER_STATUS_NO_TONER"},
    {PRINTER_STATUS_PAGE_PUNT, "PRINTER_STATUS_PAGE_PUNT"},
    {PRINTER_STATUS_USER_INTERVENTION, "PRINTER_STATUS_USER_INTERVENTION"},
    {PRINTER_STATUS_OUT_OF_MEMORY, "PRINTER_STATUS_OUT_OF_MEMORY"},
    {PRINTER_STATUS_DOOR_OPEN, "PRINTER_STATUS_DOOR_OPEN"},
    {PRINTER_STATUS_SERVER_UNKNOWN, "PRINTER_STATUS_SERVER_UNKNOWN"},
    {PRINTER_STATUS_POWER_SAVE, "PRINTER_STATUS_POWER_SAVE"},
}};

// The bits that make a printer's state an error. Others in the table, such as TONER_LOW,
// MANUAL_FEED or POWER_SAVE, are still listed as reasons but leave the printer ready.
constexpr DWORD error_bits = PRINTER_STATUS_ERROR | PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_PAPER_OUT |
                             PRINTER_STATUS_PAPER_PROBLEM | PRINTER_STATUS_OUTPUT_BIN_FULL | PRINTER_STATUS_NO_TONER |
                             PRINTER_STATUS_USER_INTERVENTION | PRINTER_STATUS_OUT_OF_MEMORY |
                             PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_PAGE_PUNT;
constexpr DWORD offline_bits = PRINTER_STATUS_OFFLINE | PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_SERVER_UNKNOWN;

// The strongest first, as for every spooler: paused, then pending deletion (it takes no more
// jobs), offline (or set to work offline), then a device error.
PrinterState state_of(DWORD status, DWORD attributes) {
  // Only the state is decided by rank. A status of PAUSED with PAPER_JAM gives paused, yet both
  // names appear among the reasons.
  if ((status & PRINTER_STATUS_PAUSED) != 0) return PrinterState::paused;
  if ((status & PRINTER_STATUS_PENDING_DELETION) != 0) return PrinterState::rejecting;
  // The work-offline setting is a bit of the attributes, not of the status, so a printer can be
  // offline with a status of 0.
  if ((status & offline_bits) != 0 || (attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0) return PrinterState::offline;
  if ((status & error_bits) != 0) return PrinterState::error;
  return PrinterState::ready;
}

// One printer as the spooler describes it at level 2.
InstalledPrinter installed_printer(const PRINTER_INFO_2W& info) {
  // The name must not be null, as a string view cannot be made from a null pointer; both callers
  // check it first. The lossy conversion keeps a printer with a malformed name in the result
  // instead of dropping it.
  InstalledPrinter printer{.name = to_utf8_lossy(info.pPrinterName), .state = state_of(info.Status, info.Attributes), .reasons = {}};
  append_set_bits(info.Status, status_bits, printer.reasons);
  // The table covers only status bits, so this reason is added by hand. Without it a printer set
  // to work offline could be reported offline with no reason given.
  if ((info.Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0) printer.reasons.emplace_back("PRINTER_ATTRIBUTE_WORK_OFFLINE");
  return printer;
}

}  // namespace

// Works on its own locals alone, so it can go on running on a spooler thread after the caller has
// stopped waiting.
Result<std::vector<InstalledPrinter>> winspool_installed_printers() {
  // Both flags are needed: the first covers locally installed printers, the second the user's
  // connections to printers elsewhere.
  constexpr DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD count = 0;
  std::vector<BYTE> buffer;
  // The list can grow between the size query and the read; asked again then.
  while (!::EnumPrintersW(flags, nullptr, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count)) {
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return last_error();
    // The size is in bytes and includes the strings that the records point to, so it is more than
    // count times the record size.
    buffer.resize(needed);
  }
  std::vector<InstalledPrinter> printers;
  // With no printers the first call succeeds on the empty buffer. The pointer may then be null,
  // but count is 0 and it is never read.
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (info[i].pPrinterName != nullptr) printers.push_back(installed_printer(info[i]));
  // Each entry holds its own copy of its texts, so the list stays valid once the buffer is freed.
  return printers;
}

// The handle is borrowed: it must be open for the whole call, and closing it stays with the
// caller.
Result<InstalledPrinter> winspool_printer(HANDLE printer) {
  DWORD needed = 0;
  std::vector<BYTE> buffer;
  // The description can grow between the size query and the read (a longer status or comment).
  while (!::GetPrinterW(printer, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
    // Any other error ends the loop, since a larger buffer would not cure it. The code is read
    // straight after the failed call, before another call can replace it.
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return last_error();
    buffer.resize(needed);
  }
  // The cast below needs a whole record. This also covers a call that succeeds at once, while the
  // buffer is still empty.
  if (buffer.size() < sizeof(PRINTER_INFO_2W)) return fail("the print spooler described the printer in fewer bytes than it takes");
  const auto& info = *reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  // The list skips a record without a name, but here it is the only answer, so it becomes a
  // failure.
  if (info.pPrinterName == nullptr) return fail("the print spooler described the printer without its name");
  return installed_printer(info);
}

}  // namespace lv::platform::win32
