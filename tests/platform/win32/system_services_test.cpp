// Error texts, temporary folder, files, environment and the spooler, through the real Win32 calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "bridge/app_info.hpp"
#include "platform/platform.hpp"
#include "platform/win32/utf16.hpp"
#include "printing/escpos.hpp"
#include "shell/app_identity.hpp"
#include "platform/win32/scoped_win32.hpp"

namespace lv::platform {
namespace {

// What FormatMessageW says for a code, in the default language, from a module's table or the
// system's, with nothing trimmed.
std::string system_message(DWORD code, HMODULE table = nullptr) {
  // The size passed on is 2048 characters, not bytes. A lookup that fails returns length 0, so the
  // result is then an empty string, which the tests below use to tell whether a code has a
  // message.
  wchar_t buffer[2048];
  // Inserts are ignored because no arguments are passed for placeholders such as %1. The module
  // flag is set only with a table, since FormatMessageW would take a null module to mean the
  // running executable.
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                      (table != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : 0);
  const DWORD length = ::FormatMessageW(flags, table, code, 0, buffer, 2048, nullptr);
  return win32::to_utf8_lossy({buffer, length});
}

struct ErrorCase {
  int code;
};

class ErrorText : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorText, IsTheSystemMessageWithoutTrailingBlanksAndTheCode) {
  const int code = GetParam().code;
  // The expected text is built from the system's own message, so the test holds in whatever
  // language the system speaks. A message such as "Access is denied.\r\n" for code 5 has to come
  // out as "Access is denied. (os error 5)".
  const std::string message = system_message(static_cast<DWORD>(code));
  ASSERT_FALSE(message.empty());
  const std::size_t end = message.find_last_not_of(" \t\r\n");
  EXPECT_EQ(os_error_text(code), message.substr(0, end + 1) + " (os error " + std::to_string(code) + ")");
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorText, ::testing::Values(ErrorCase{2}, ErrorCase{5}, ErrorCase{1801}));

TEST(ErrorText, SystemMessagesEndInALineBreakThatIsRemoved) {
  // Confirms the premise first: if the raw message had no line break, the check on os_error_text
  // below would pass without anything having been trimmed.
  EXPECT_NE(system_message(5).find_last_of("\r\n"), std::string::npos);
  const std::string text = os_error_text(5);
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
}

TEST(ErrorText, CodesWithBit28AreLookedUpInNtdllWithTheBitCleared) {
  // Looked up unchanged, the code has no message; with bit 28 cleared, NTDLL's table (or the
  // system's, which FormatMessageW consults after it) has one.
  constexpr DWORD marked = 0x10000000U | 5U;
  // Shows that the marked code finds nothing by itself, so a text in the result can only come from
  // a lookup with the bit cleared.
  ASSERT_TRUE(system_message(marked).empty());
  const std::string message = system_message(5, ::GetModuleHandleW(L"NTDLL.DLL"));
  ASSERT_FALSE(message.empty());
  const std::size_t end = message.find_last_not_of(" \t\r\n");
  // The words belong to code 5, but the number shown is the one passed in: 0x10000005 is 268435456
  // + 5 = 268435461.
  EXPECT_EQ(os_error_text(static_cast<int>(marked)), message.substr(0, end + 1) + " (os error 268435461)");
}

TEST(ErrorText, CodeWithoutAMessageSaysWhyTheLookupFailed) {
  // The test needs a code without a message; 0x3FFF is 16383, the number expected in both places
  // of the text.
  ASSERT_TRUE(system_message(0x3FFF).empty());
  const std::string text = os_error_text(0x3FFF);
  const std::string start = "OS Error 16383 (FormatMessageW() returned error ";
  ASSERT_EQ(text.substr(0, start.size()), start) << text;
  EXPECT_EQ(text.substr(text.size() - std::string(") (os error 16383)").size()), ") (os error 16383)");
  // Cuts out what stands between the fixed start and the next closing bracket. The lookup's own
  // error number is not fixed here, only that it consists of digits.
  const std::string lookup_error = text.substr(start.size(), text.find(')', start.size()) - start.size());
  // Needed beside the digit check, because find_first_not_of also returns npos for an empty
  // string.
  EXPECT_FALSE(lookup_error.empty());
  EXPECT_EQ(lookup_error.find_first_not_of("0123456789"), std::string::npos) << text;
}

TEST(TempDir, FollowsTheUsersTemporaryFolder) {
  // The name holds a blank and a non-ASCII letter, so a path that is split or narrowed on the way
  // would not compare equal.
  testing::TempFolder folder{L"lv-temp \u00E9"};
  // Declared after the folder, and so destroyed before it: TMP has its old value again by the time
  // the folder is removed. Windows looks at TMP before TEMP, so setting this one is enough.
  testing::ScopedVariable tmp{L"TMP", folder.path().wstring()};
  const auto dir = system_platform().temp_dir();
  ASSERT_TRUE(dir) << dir.error().text;
  // The system reports the folder with a closing separator.
  EXPECT_EQ(dir->native(), (folder.path() / L"").native());
}

std::string read_back(const std::filesystem::path& path) {
  // Binary mode matters: a text stream would turn CR LF into LF while reading and hide a
  // translation made while writing. A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WriteFile, WritesBytesExactlyAndTruncatesAnOldFile) {
  testing::TempFolder folder{L"lv-write"};
  const auto file = folder.path() / L"lumenvale-print-x-80mm.html";
  // The length is given because construction from the bare literal would stop at the embedded
  // zero, after eight bytes. The 15 bytes are the 14 spelled out and the literal's own terminating
  // zero.
  const std::string bytes("<p>a\r\nb\n\0\xFF</p>", 15);
  // The older content is longer on purpose: if the second write did not truncate, 985 of the x
  // bytes would remain behind the new ones and the comparison would fail.
  ASSERT_TRUE(system_platform().write_file(file, std::string(1000, 'x')));
  const auto written = system_platform().write_file(file, bytes);
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(read_back(file), bytes);
}

// Only this user's own regular file is written: a folder in its place is refused.
TEST(WriteFile, RefusesWhatIsNotARegularFile) {
  testing::TempFolder folder{L"lv-write"};
  const auto name = folder.path() / L"lumenvale-print-x-80mm.html";
  std::filesystem::create_directory(name);
  const auto written = system_platform().write_file(name, "x");
  ASSERT_FALSE(written);
  // The refusal must also leave the folder standing, not remove or replace it.
  EXPECT_TRUE(std::filesystem::is_directory(name));
}

TEST(WriteFile, MissingFolderFailsWithTheSystemsText) {
  testing::TempFolder folder{L"lv-write"};
  // The parent folder is missing, not just the file, so this also shows that write_file does not
  // create folders on the way.
  const auto written = system_platform().write_file(folder.path() / L"absent" / L"x.html", "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text, os_error_text(ERROR_PATH_NOT_FOUND));
}

struct ChannelCase {
  // With nullopt the variable is removed for the test, which is a different state from being set
  // to some text.
  std::optional<std::wstring> value;
  std::string channel;
};

class ReleaseChannel : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ReleaseChannel, IsReadThroughTheWideEnvironment) {
  // Must be in place before app_info reads the environment; the previous state returns after each
  // case, so the cases do not depend on their order.
  testing::ScopedVariable channel{L"LUMENVALE_RELEASE_CHANNEL", GetParam().value};
  const bridge::AppInfo info = bridge::app_info(shell::app_identity(), system_platform());
  EXPECT_EQ(info.release_channel, GetParam().channel);
  EXPECT_EQ(info.platform, "windows");
}

// Surrounding blanks are kept, 300 characters must arrive uncut, and an unpaired surrogate, which
// has no UTF-8 form, gives the same "production" as a missing variable.
INSTANTIATE_TEST_SUITE_P(Values, ReleaseChannel,
                         ::testing::Values(ChannelCase{std::nullopt, "production"}, ChannelCase{L"", ""},
                                           ChannelCase{L" Beta ", " Beta "}, ChannelCase{L"gr\u00FCn", "gr\xC3\xBCn"},
                                           ChannelCase{std::wstring(300, L'x'), std::string(300, 'x')},
                                           ChannelCase{std::wstring{L'b', wchar_t(0xD800)}, "production"}));

TEST(Spooler, PrinterThatDoesNotExistFailsToOpen) {
  const auto spooler = system_platform().spooler();
  const auto opened = spooler->open_printer("Receipt Nowhere 42");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().text, os_error_text(ERROR_INVALID_PRINTER_NAME));
}

TEST(Spooler, JobOfAPrinterThatDoesNotExistCannotBeFollowed) {
  // The answer must be about the printer for either number, so an odd job number such as 0 may not
  // lead to a different failure.
  for (const std::int64_t job : {std::int64_t{1}, std::int64_t{0}}) {
    const auto status = system_platform().job_status("Receipt Nowhere 42", job);
    ASSERT_FALSE(status) << job;
    EXPECT_EQ(status.error().text, os_error_text(ERROR_INVALID_PRINTER_NAME));
  }
}

// lvctl.exe itself, started the way a technician's script starts it.
TEST(Lvctl, AnswersAppInfoForWindows) {
  const auto run = system_platform().run_process({.program = LVCTL_PATH, .args = {"invoke", "lv_app_info"}, .capture_output = true});
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->exit_code, 0U);
  // Output written in text mode would end in CR LF, and its last two bytes would then be "\r\n"
  // instead of the brace and the line feed.
  EXPECT_EQ(run->out.substr(run->out.size() - 2), "}\n");
  EXPECT_NE(run->out.find(R"("platform":"windows")"), std::string::npos) << run->out;
}

TEST(Lvctl, WritesReceiptBytesUntranslated) {
  // Empty input still gives the preamble and the trailer, whose line ends are CR LF already.
  const auto run = system_platform().run_process({.program = LVCTL_PATH, .args = {"encode-receipt"}, .capture_output = true});
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->exit_code, 0U);
  // The same encoder runs in this process, so the comparison is about the way through the pipe and
  // not the encoding itself. A text-mode stream would turn each CR LF into CR CR LF.
  const Bytes expected = printing::encode_receipt("");
  EXPECT_EQ(run->out, std::string(expected.begin(), expected.end()));
}

TEST(Lvctl, TakesItsArgumentsAsUnicode) {
  const auto run = system_platform().run_process(
      {.program = LVCTL_PATH, .args = {"invoke", "lv_k\xC3\xBC" "che_\xE2\x82\xAC"}, .capture_output = true});
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->exit_code, 2U);
  // The error output has to quote the name byte for byte in UTF-8; passing it through a narrow
  // code page could lose the letter or the euro sign.
  EXPECT_NE(run->err.find("`lv_k\xC3\xBC" "che_\xE2\x82\xAC`"), std::string::npos) << run->err;
}

}  // namespace
}  // namespace lv::platform
