#pragma once
// Printing or showing the print preview file through the system's own programs (PowerShell and
// the Windows shell's verbs, cmd's start; lp, xdg-open): one process launched and waited for.
// The outcome is the process's exit code, or the launch error.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/error.hpp"
#include "platform/platform.hpp"

namespace lv::printing {

// Opens the file with the default handler for HTML files.
Result<std::uint32_t> open_print_preview(platform::Platform& platform, const std::filesystem::path& file);
// Prints the file on an ordinary printer.
Result<std::uint32_t> print_with_printto(platform::Platform& platform, const std::filesystem::path& file,
                                         std::string_view printer_name);
// Prints the file on a printer that writes documents (PDF, XPS and the like).
Result<std::uint32_t> print_with_default_swap(platform::Platform& platform, const std::filesystem::path& file,
                                              std::string_view printer_name);

}  // namespace lv::printing
