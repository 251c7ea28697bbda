// The document routes of a print job on Windows: the command lines that reach PowerShell and cmd
// (our recording program stands in for both) and the replies made from their exit codes.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.hpp"
#include "printing/print_html.hpp"
#include "platform/win32/recording_fixture.hpp"

namespace lv::printing {
namespace {

std::vector<std::string> split_by_windows(const std::string& line) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(platform::win32::to_utf16(line).c_str(), &count);
  std::vector<std::string> args;
  // Keeps word 0, unlike a splitter for arguments alone, because the expected lists begin with
  // "powershell". If the split fails, the null check ends the loop at once and LocalFree accepts
  // the null pointer.
  for (int i = 0; words != nullptr && i < count; ++i) args.push_back(platform::win32::to_utf8_lossy(words[i]));
  ::LocalFree(words);
  return args;
}

std::vector<std::string> powershell_with(const std::string& script) {
  // The script is a single last element, so a comparison fails if quoting lets it fall apart into
  // several words.
  return {"powershell", "-NoProfile", "-WindowStyle", "Hidden", "-ExecutionPolicy", "Bypass", "-Command", script};
}

class PrintRoute : public testing::RecordingProgramTest {
 protected:
  // A temporary folder whose name needs quoting both on the command line and in PowerShell.
  std::filesystem::path temp = folder.path() / L"Temp Gr\u00FCn's";
  // Members are initialised in order: folder in the base class, then temp, then this variable,
  // which needs temp's path. TMP is the first variable Windows reads when it looks for the
  // temporary folder.
  testing::ScopedVariable tmp{L"TMP", temp.wstring()};

  // Runs once all members are built. Setting TMP does not make the folder, and the preview file
  // needs it to exist.
  void SetUp() override { std::filesystem::create_directories(temp); }

  // The preview file as the platform names it, as text.
  std::string preview_path() const {
    // The blank in the job name "Order 7" is expected as a hyphen, and 80mm is expected because
    // print() gives no width.
    const auto dir = platform::system_platform().temp_dir();
    return platform::win32::to_utf8_lossy((*dir / L"lumenvale-print-Order-7-80mm.html").native());
  }
  // The preview file's path as a PowerShell literal; only the folder's apostrophe needs doubling.
  std::string preview_literal() const {
    std::string path = preview_path();
    const std::size_t at = path.find('\'');
    return "'" + path.replace(at, 1, "''") + "'";
  }

  static PrintHtmlResponse print(const std::string& printer) {
    return print_html({.printer_id = printer, .html = "<p>7</p>", .text = std::nullopt, .width_mm = std::nullopt,
                       .job_name = "Order 7"},
                      platform::system_platform());
  }
};

struct NameCase {
  std::string printer;
  std::string literal;  // the name as a PowerShell literal
};

class PrinttoRoute : public PrintRoute, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PrinttoRoute, ScriptArrivesWhole) {
  const PrintHtmlResponse reply = print(GetParam().printer);
  EXPECT_TRUE(reply.ok) << reply.error_message.value_or("");
  EXPECT_EQ(reply.native_job_id, "lp:" + GetParam().printer);
  // Splitting the recorded line with the system's own rules checks the arguments PowerShell would
  // get, whatever style of quoting carried them.
  EXPECT_EQ(split_by_windows(recorded_command_line()),
            powershell_with("$p = New-Object System.Diagnostics.ProcessStartInfo; $p.FileName = " + preview_literal() +
                            "; $p.Verb = 'printto'; $p.Arguments = '\"' + " + GetParam().literal +
                            " + '\"'; $p.UseShellExecute = $true; [System.Diagnostics.Process]::Start($p) | Out-Null"));
}

INSTANTIATE_TEST_SUITE_P(Names, PrinttoRoute,
                         ::testing::Values(NameCase{"Office Laser", "'Office Laser'"},
                                           NameCase{"O'Neil Laser", "'O''Neil Laser'"},
                                           NameCase{"\u2018Front\u2019 \"Desk\" \\\\srv\\", "'\u2018\u2018Front\u2019\u2019 \"Desk\" \\\\srv\\'"},
                                           NameCase{"a&b|c %PATH% $(calc) `id`", "'a&b|c %PATH% $(calc) `id`'"},
                                           NameCase{"", "''"}));

class DefaultSwapRoute : public PrintRoute, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DefaultSwapRoute, ScriptArrivesWhole) {
  const PrintHtmlResponse reply = print(GetParam().printer);
  EXPECT_TRUE(reply.ok) << reply.error_message.value_or("");
  // The script makes the target the default printer only for a while. 'Stop' turns errors into
  // exceptions, and the finally block puts the previous default back even then, unless it was the
  // target already.
  EXPECT_EQ(split_by_windows(recorded_command_line()),
            powershell_with("$ErrorActionPreference = 'Stop'; $target = " + GetParam().literal +
                            "; $previous = (Get-CimInstance Win32_Printer -Filter 'Default=True' | Select-Object -First "
                            "1).Name; try { Set-Printer -Name $target -IsDefault $true; Start-Process -FilePath " +
                            preview_literal() +
                            " -Verb print | Out-Null; Start-Sleep -Milliseconds 1500; } finally { if ($previous -and "
                            "$previous -ne $target) { Set-Printer -Name $previous -IsDefault $true } }"));
}

INSTANTIATE_TEST_SUITE_P(Names, DefaultSwapRoute,
                         ::testing::Values(NameCase{"Microsoft Print to PDF", "'Microsoft Print to PDF'"},
                                           NameCase{"O'Neil \u201APDF\u201B", "'O''Neil \u201A\u201APDF\u201B\u201B'"},
                                           NameCase{"\"XPS\" \\ \t end\\", "'\"XPS\" \\ \t end\\'"}));

TEST_F(PrintRoute, PreviewOpensTheFileThroughStart) {
  const PrintHtmlResponse reply = print("preview-pdf");
  EXPECT_TRUE(reply.ok) << reply.error_message.value_or("");
  EXPECT_EQ(reply.native_job_id, "preview:preview-pdf");
  // Compared as raw text because cmd reads its line by its own rules. The empty "" is the window
  // title: start takes its first quoted word as a title, so without it the path would be lost.
  EXPECT_EQ(recorded_command_line(), "cmd /C start \"\" \"" + preview_path() + "\"");
}

struct StatusCase {
  // Wide text because it goes straight into an environment variable, which the recording program
  // reads as decimal or 0x-hexadecimal.
  const wchar_t* code;
  std::string message;
};

class ExitStatus : public PrintRoute, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ExitStatus, BecomesTheReply) {
  // Lives until the end of the test, so the program started by print() inherits it.
  testing::ScopedVariable code{L"LV_EXIT_CODE", GetParam().code};
  const PrintHtmlResponse reply = print("Office Laser");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error_message, GetParam().message);
  EXPECT_EQ(reply.native_job_id, std::nullopt);
}

// The first two codes and the last two lie on either side of the sign bit: 2147483647 is still
// written in decimal, and from 0x80000000 on the message uses lower-case hexadecimal, so
// 0xC0000005 reads 0xc0000005.
INSTANTIATE_TEST_SUITE_P(
    Codes, ExitStatus,
    ::testing::Values(StatusCase{L"1", "Print command exited with status exit code: 1"},
                      StatusCase{L"2147483647", "Print command exited with status exit code: 2147483647"},
                      StatusCase{L"0x80000000", "Print command exited with status exit code: 0x80000000"},
                      StatusCase{L"0xC0000005", "Print command exited with status exit code: 0xc0000005"}));

TEST_F(PrintRoute, ReceiptPrinterThatDoesNotExistFailsAtTheSpooler) {
  const PrintHtmlResponse reply =
      print_html({.printer_id = "Receipt Nowhere 42", .html = "<p>7</p>", .text = "Hello", .job_name = "Order 7"},
                 platform::system_platform());
  EXPECT_FALSE(reply.ok);
  const std::string message = reply.error_message.value_or("");
  const std::string prefix = "Print handoff failed: ";
  const std::string suffix = " (os error 1801)";
  // Needed before the substr calls: with a message shorter than the suffix the unsigned
  // subtraction would wrap round. It also demands some system text between the two.
  ASSERT_GT(message.size(), prefix.size() + suffix.size()) << message;
  EXPECT_EQ(message.substr(0, prefix.size()), prefix);
  // 1801 is ERROR_INVALID_PRINTER_NAME; the wording before it depends on the system's language.
  EXPECT_EQ(message.substr(message.size() - suffix.size()), suffix);
  // No record file means that neither PowerShell nor cmd was started for this job.
  EXPECT_FALSE(recorded());
}

}  // namespace
}  // namespace lv::printing
