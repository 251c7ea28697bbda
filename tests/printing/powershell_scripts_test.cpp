#include "printing/powershell_scripts.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "support/param_label.hpp"

namespace lv::printing {
namespace {

struct LiteralCase {
  std::string value;
  std::string literal;
  friend void PrintTo(const LiteralCase& c, std::ostream* os) { *os << testing::param_label(c.value); }
};

class PowerShellLiteral : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(PowerShellLiteral, DoublesEverySingleQuoteAndNothingElse) {
  EXPECT_EQ(powershell_literal(GetParam().value), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PowerShellLiteral,
    ::testing::Values(LiteralCase{"O'Neil", "'O''Neil'"}, LiteralCase{"", "''"}, LiteralCase{"'", "''''"},
                      LiteralCase{"O\u2018N\u2019e\u201Ai\u201Bl", "'O\u2018\u2018N\u2019\u2019e\u201A\u201Ai\u201B\u201Bl'"},
                      // Double quotes, U+201C..U+201F, $, backticks and ; mean nothing inside single quotes.
                      LiteralCase{"a\"b\u201Cc\u201D$(x)`n;", "'a\"b\u201Cc\u201D$(x)`n;'"},
                      LiteralCase{"C:\\Temp\\x.html", "'C:\\Temp\\x.html'"},
                      // Bytes that are not UTF-8 are kept as they are.
                      LiteralCase{"a\xFF'b", "'a\xFF''b'"}));

// Reads a PowerShell single-quoted string starting at `at`: a doubled single-quote character
// (any of U+0027, U+2018..U+201B, in any pairing) stands for the first of the two. Returns the
// value and the offset just past the closing quote, or nothing when the string never closes.
std::optional<std::pair<std::string, std::size_t>> read_single_quoted(std::string_view script, std::size_t at) {
  auto quote_len = [&](std::size_t i) -> std::size_t {
    if (i < script.size() && script[i] == '\'') return 1;
    if (i + 2 < script.size() && script.substr(i, 2) == "\xE2\x80" && static_cast<unsigned char>(script[i + 2]) >= 0x98 &&
        static_cast<unsigned char>(script[i + 2]) <= 0x9B)
      return 3;
    return 0;
  };
  std::size_t open = quote_len(at);
  if (open == 0) return std::nullopt;
  std::string value;
  for (std::size_t i = at + open; i < script.size();) {
    const std::size_t q = quote_len(i);
    if (q == 0) {
      value.push_back(script[i++]);
      continue;
    }
    const std::size_t next = quote_len(i + q);
    if (next == 0) return std::pair{value, i + q};
    value.append(script.substr(i, q));
    i += q + next;
  }
  return std::nullopt;
}

// Names that try to end the string early or run code of their own.
const std::vector<testing::TextCase> hostile_names{
    {"O'Neil Laser"}, {"x'; Remove-Item C:\\ -Recurse; '"}, {"\u2019; calc; \u2018"}, {"\u201B\u201A'"}, {"$(calc)"},
    {"`$env:PATH`"},
    {"a\"b"}, {"semi;colon|pipe&amp"}, {std::string(5000, '\'')}, {""}};

TEST(PrinttoScript, HasItsExactTextForAPrinterWithAnApostrophe) {
  EXPECT_EQ(printto_script("C:\\Users\\ana\\AppData\\Local\\Temp\\lumenvale-print-J-80mm.html", "O'Neil Laser"),
            "$p = New-Object System.Diagnostics.ProcessStartInfo; $p.FileName = "
            "'C:\\Users\\ana\\AppData\\Local\\Temp\\lumenvale-print-J-80mm.html'; $p.Verb = 'printto'; "
            "$p.Arguments = '\"' + 'O''Neil Laser' + '\"'; $p.UseShellExecute = $true; "
            "[System.Diagnostics.Process]::Start($p) | Out-Null");
}

TEST(PrinttoScript, EmptyPrinterNameBecomesTwoDoubleQuotesForTheVerb) {
  EXPECT_NE(printto_script("f", "").find("$p.Arguments = '\"' + '' + '\"';"), std::string::npos);
}

TEST(DefaultSwapScript, HasItsExactText) {
  EXPECT_EQ(default_swap_script("C:\\T\\a.html", "Microsoft Print to PDF"),
            "$ErrorActionPreference = 'Stop'; $target = 'Microsoft Print to PDF'; $previous = (Get-CimInstance "
            "Win32_Printer -Filter 'Default=True' | Select-Object -First 1).Name; try { Set-Printer -Name $target "
            "-IsDefault $true; Start-Process -FilePath 'C:\\T\\a.html' -Verb print | Out-Null; Start-Sleep "
            "-Milliseconds 1500; } finally { if ($previous -and $previous -ne $target) { Set-Printer -Name $previous "
            "-IsDefault $true } }");
}

class HostileNameInScripts : public ::testing::TestWithParam<testing::TextCase> {};

// The name must come back as the whole of one string literal, with the script's own text
// continuing right after it: nothing of the name is ever read as script.
TEST_P(HostileNameInScripts, StaysOneStringLiteral) {
  const std::string& name = GetParam().value;
  const std::string path = "C:\\T\\it's \u2018here\u2019.html";

  const std::string printto = printto_script(path, name);
  const std::string printto_head = "$p = New-Object System.Diagnostics.ProcessStartInfo; $p.FileName = ";
  const auto file = read_single_quoted(printto, printto_head.size());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->first, path);
  const std::string mid = "; $p.Verb = 'printto'; $p.Arguments = '\"' + ";
  ASSERT_EQ(printto.substr(file->second, mid.size()), mid);
  const auto printer = read_single_quoted(printto, file->second + mid.size());
  ASSERT_TRUE(printer);
  EXPECT_EQ(printer->first, name);
  EXPECT_EQ(printto.substr(printer->second),
            " + '\"'; $p.UseShellExecute = $true; [System.Diagnostics.Process]::Start($p) | Out-Null");

  const std::string swap = default_swap_script(path, name);
  const std::string swap_head = "$ErrorActionPreference = 'Stop'; $target = ";
  const auto target = read_single_quoted(swap, swap_head.size());
  ASSERT_TRUE(target);
  EXPECT_EQ(target->first, name);
  const std::size_t file_at = swap.find("Start-Process -FilePath ", target->second);
  ASSERT_NE(file_at, std::string::npos);
  const auto swap_file = read_single_quoted(swap, file_at + std::string_view("Start-Process -FilePath ").size());
  ASSERT_TRUE(swap_file);
  EXPECT_EQ(swap_file->first, path);
  EXPECT_EQ(swap.substr(swap_file->second, 25), " -Verb print | Out-Null; ");
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameInScripts, ::testing::ValuesIn(hostile_names));

}  // namespace
}  // namespace lv::printing
