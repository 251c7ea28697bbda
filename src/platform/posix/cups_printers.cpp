#include "platform/posix/cups_printers.hpp"

#include <algorithm>

#include "platform/posix/cups_connection.hpp"

namespace lv::platform::posix {

namespace {

bool has_reason(const std::vector<std::string>& reasons, std::string_view word) {
  return std::ranges::find(reasons, word) != reasons.end();
}

// What keeps a queue from printing now, the strongest first: a stopped queue prints nothing
// (stopped by a technician, "paused", or by the scheduler after a device failure); a rejecting one
// refuses new jobs; "offline-report" and any "-error" reason come from the device itself.
PrinterState state_of(ipp_pstate_t state, bool accepting, const std::vector<std::string>& reasons) {
  if (state == IPP_PSTATE_STOPPED) return has_reason(reasons, "paused") ? PrinterState::paused : PrinterState::stopped;
  if (!accepting) return PrinterState::rejecting;
  if (has_reason(reasons, "offline-report") || has_reason(reasons, "offline")) return PrinterState::offline;
  if (std::ranges::any_of(reasons, [](const std::string& r) { return r.ends_with("-error"); })) return PrinterState::error;
  return PrinterState::ready;
}

}  // namespace

std::optional<InstalledPrinter> read_printer_group(ipp_t* answer, ipp_attribute_t*& attr) {
  const char* name = nullptr;
  auto state = IPP_PSTATE_IDLE;
  bool accepting = true;
  std::vector<std::string> reasons;
  for (; attr != nullptr && ippGetGroupTag(attr) == IPP_TAG_PRINTER; attr = ippNextAttribute(answer)) {
    const std::string_view attr_name = ippGetName(attr);
    if (attr_name == "printer-name" && ippGetValueTag(attr) == IPP_TAG_NAME) {
      name = ippGetString(attr, 0, nullptr);
    } else if (attr_name == "printer-state" && ippGetValueTag(attr) == IPP_TAG_ENUM) {
      state = static_cast<ipp_pstate_t>(ippGetInteger(attr, 0));
    } else if (attr_name == "printer-is-accepting-jobs" && ippGetValueTag(attr) == IPP_TAG_BOOLEAN) {
      accepting = ippGetBoolean(attr, 0) != 0;
    } else if (attr_name == "printer-state-reasons") {
      for (int i = 0; i < ippGetCount(attr); ++i)
        if (const char* r = ippGetString(attr, i, nullptr); r != nullptr && std::string_view(r) != "none")
          reasons.emplace_back(r);
    }
  }
  if (name == nullptr) return std::nullopt;
  return InstalledPrinter{.name = name, .state = state_of(state, accepting, reasons), .reasons = std::move(reasons)};
}

Result<std::vector<InstalledPrinter>> cups_installed_printers() {
  CupsConnection connection;
  if (auto connected = connection.connect(); !connected) return std::unexpected(connected.error());

  IppMessage request(ippNewRequest(IPP_OP_CUPS_GET_PRINTERS));
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(printer_state_attributes.size()), nullptr, printer_state_attributes.data());
  auto answer = connection.exchange(std::move(request));
  if (!answer) {
    // A scheduler without a single queue answers "not found".
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return std::vector<InstalledPrinter>{};
    return std::unexpected(answer.error());
  }

  // The answer is one group of attributes per printer, separated by a separator tag.
  std::vector<InstalledPrinter> printers;
  ipp_attribute_t* attr = ippFirstAttribute(answer->get());
  while (attr != nullptr) {
    while (attr != nullptr && ippGetGroupTag(attr) != IPP_TAG_PRINTER) attr = ippNextAttribute(answer->get());
    if (attr == nullptr) break;
    if (auto printer = read_printer_group(answer->get(), attr)) printers.push_back(std::move(*printer));
  }
  return printers;
}

}  // namespace lv::platform::posix
