#pragma once
// The PowerShell scripts that hand a document to the Windows shell for printing. Pure text.
#include <string>
#include <string_view>

namespace lv::printing {

// The value as a PowerShell single-quoted string. PowerShell ends such a string at any of the
// apostrophe U+0027 and the typographic single quotes U+2018..U+201B, so each of them is doubled.
std::string powershell_literal(std::string_view value);

// Prints the file on the printer through the shell verb "printto", the printer name enclosed in
// double quotes as the verb's argument.
std::string printto_script(std::string_view path, std::string_view printer_name);

// Makes the printer the default for a moment, prints the file with the verb "print", waits
// 1.5 seconds and puts the previous default printer back, also after an error.
std::string default_swap_script(std::string_view path, std::string_view printer_name);

}  // namespace lv::printing
