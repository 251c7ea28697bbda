#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "printing/print_preview.hpp"
#include "printing/print_request.hpp"
#include "printing/printer_settings_store.hpp"

namespace lv::printing {

// "exit code: " + the code in decimal, or in "0x" lower-case hexadecimal when bit 31 is set (the
// form in which Windows reports crashes such as 0xc0000005).
std::string exit_status_text(std::uint32_t code);

// The body of the print command: writes the preview file, routes the job by printer class (the
// printer's settings first) and reports every failure inside the reply. The only place where
// printing's reply texts are made.
PrintHtmlResponse print_html(const PrintHtmlRequest& request, platform::Platform& platform,
                             const PrinterSettingsStore& settings = {});

}  // namespace lv::printing
