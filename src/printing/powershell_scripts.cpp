/*
 * Builds the text of PowerShell commands from fixed script pieces and two values, a file path and
 * a printer name. Both script builders pass these values through the same quoting function, which
 * doubles the quotes that would otherwise end a string early.
 */
#include "printing/powershell_scripts.hpp"

#include "base/text.hpp"

namespace lv::printing {

namespace {

bool is_single_quote(char32_t c) { return c == U'\'' || (c >= U'\u2018' && c <= U'\u201B'); }

}  // namespace

std::string powershell_literal(std::string_view value) {
  std::string out = "'";
  while (!value.empty()) {
    const text::Decoded d = text::decode_one(value);
    const std::string_view unit = value.substr(0, d.length);
    out += unit;
    // Compared as a decoded code point, since a typographic quote is three bytes long in UTF-8.
    // Invalid bytes are copied once as they are. O'Neil becomes 'O''Neil'.
    if (d.valid && is_single_quote(d.code_point)) out += unit;
    value.remove_prefix(d.length);
  }
  out += "'";
  return out;
}

std::string printto_script(std::string_view path, std::string_view printer_name) {
  return "$p = New-Object System.Diagnostics.ProcessStartInfo; $p.FileName = " + powershell_literal(path) +
         "; $p.Verb = 'printto'; $p.Arguments = '\"' + " + powershell_literal(printer_name) +
         " + '\"'; $p.UseShellExecute = $true; [System.Diagnostics.Process]::Start($p) | Out-Null";
}

std::string default_swap_script(std::string_view path, std::string_view printer_name) {
  // Stop turns a failed Set-Printer into an error that leaves the try block, so the file is not
  // printed on whichever printer is still the default.
  return "$ErrorActionPreference = 'Stop'; $target = " + powershell_literal(printer_name) +
         "; $previous = (Get-CimInstance Win32_Printer -Filter 'Default=True' | Select-Object -First 1).Name; "
         "try { Set-Printer -Name $target -IsDefault $true; Start-Process -FilePath " +
         powershell_literal(path) +
         " -Verb print | Out-Null; Start-Sleep -Milliseconds 1500; } finally { if ($previous -and $previous -ne "
         "$target) { Set-Printer -Name $previous -IsDefault $true } }";
}

}  // namespace lv::printing
