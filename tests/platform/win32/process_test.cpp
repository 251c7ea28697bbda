// Process launching through CreateProcessW, against our recording program.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "base/cancellation.hpp"
#include "printing/printer_list.hpp"
#include "platform/platform.hpp"
#include "platform/win32/recording_fixture.hpp"

namespace lv::platform {
namespace {

using RunProcess = testing::RecordingProgramTest;

TEST_F(RunProcess, ListingCommandArrivesAsOneCommandLineAndItsOutputIsRead) {
  // Blanks around a name and CR LF endings have to be trimmed. Of the three names FAX is dropped
  // and the preview printer is added at the end, which makes three again.
  testing::ScopedVariable names{L"LV_STDOUT", L"Kitchen Receipt\r\n  Office Laser \r\nFAX\r\n"};
  const auto printers = printing::list_printers(system_platform()).printers;
  // Checks the raw line: only the last argument contains blanks, so only it is quoted.
  EXPECT_EQ(recorded_command_line(),
            R"(powershell -NoProfile -WindowStyle Hidden -Command "Get-Printer | Select-Object -ExpandProperty Name")");
  ASSERT_EQ(printers.size(), 3U);
  EXPECT_EQ(printers[0].id, "Kitchen Receipt");
  EXPECT_EQ(printers[1].id, "Office Laser");
  EXPECT_EQ(printers[2].id, "preview-pdf");
}

TEST_F(RunProcess, ListingThatExitsWithAnErrorGivesOnlyThePreviewPrinter) {
  testing::ScopedVariable names{L"LV_STDOUT", L"Kitchen Receipt\r\n"};
  testing::ScopedVariable code{L"LV_EXIT_CODE", L"1"};
  // The program did print a name, but after exit code 1 its output must not be used.
  const auto printers = printing::list_printers(system_platform()).printers;
  ASSERT_EQ(printers.size(), 1U);
  EXPECT_EQ(printers[0].id, "preview-pdf");
}

struct ExitCase {
  const wchar_t* code;
  std::uint32_t expected;
};

class ExitCodes : public RunProcess, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCodes, ComeBackWhole) {
  testing::ScopedVariable code{L"LV_EXIT_CODE", GetParam().code};
  const auto outcome = system_platform().run_process({.program = "cmd", .args = {"/C", "exit"}});
  ASSERT_TRUE(outcome) << outcome.error().text;
  EXPECT_EQ(outcome->exit_code, GetParam().expected);
}

// Windows exit codes are full 32-bit values. 256 would become 0 if cut to eight bits, and the
// codes from 0x80000000 up would turn negative in a signed int.
INSTANTIATE_TEST_SUITE_P(Cases, ExitCodes,
                         ::testing::Values(ExitCase{L"0", 0}, ExitCase{L"1", 1}, ExitCase{L"256", 256},
                                           ExitCase{L"0x80000000", 0x80000000U}, ExitCase{L"0xC0000005", 0xC0000005U},
                                           ExitCase{L"0xFFFFFFFF", 0xFFFFFFFFU}));

TEST_F(RunProcess, CapturesLargeOutputOnBothStreamsWithEmptyStandardInput) {
  // Far more than a pipe holds, written to the two streams in turns: reading one stream to its
  // end before the other would stall both processes.
  constexpr std::size_t size = 4U << 20U;
  // 4 << 20 is 4194304 bytes for each stream, which the program writes in 512 turns of 8192.
  testing::ScopedVariable bytes{L"LV_FLOOD", std::to_wstring(size)};
  const auto outcome = system_platform().run_process({.program = "powershell", .args = {}, .capture_output = true});
  ASSERT_TRUE(outcome) << outcome.error().text;
  EXPECT_EQ(outcome->exit_code, 0U);
  // "stdin=0" shows that standard input ended at once. The program reads it to the end first, so
  // an input left open would keep it waiting there.
  EXPECT_EQ(outcome->out, "stdin=0\n" + std::string(size, 'o'));
  EXPECT_EQ(outcome->err, std::string(size, 'e'));
}

TEST_F(RunProcess, OutputIsNotCapturedUnlessAsked) {
  testing::ScopedVariable text{L"LV_STDOUT", L"noise"};
  const auto outcome = system_platform().run_process({.program = "powershell", .args = {"-Command", "x"}});
  ASSERT_TRUE(outcome) << outcome.error().text;
  EXPECT_EQ(outcome->out, "");
  EXPECT_EQ(outcome->err, "");
  // Shows that the program did run, so the empty output above does not come from a failed start.
  EXPECT_TRUE(recorded());
}

TEST_F(RunProcess, InheritsEnvironmentAndCurrentFolder) {
  std::wstring before(MAX_PATH * 4, L'\0');
  before.resize(::GetCurrentDirectoryW(static_cast<DWORD>(before.size()), before.data()));
  // The current folder belongs to the whole process, and Windows does not remove a folder that is
  // some process's current one. It is therefore set back before the outcome is asserted, as a
  // failed assertion would return early.
  ASSERT_TRUE(::SetCurrentDirectoryW(folder.path().c_str()));
  const auto outcome = system_platform().run_process({.program = "cmd", .args = {"/C", "cd"}});
  ::SetCurrentDirectoryW(before.c_str());
  ASSERT_TRUE(outcome) << outcome.error().text;
  // The record file's name came through the environment; the folder is the caller's.
  EXPECT_EQ(win32::to_utf16(recorded_folder()), folder.path().native());
}

// A call given up ends its child at once, and what the child started too, whether its output is
// read or not, and says why; no process is left behind.
TEST_F(RunProcess, AGivenUpCallEndsItsChildAndWhatTheChildStarted) {
  for (const bool capture : {true, false}) {
    // Process ids are appended, so each pass needs its own file; in a shared one the second pass
    // would also count the ids of the first.
    const std::filesystem::path pids_file = folder.path() / (capture ? L"pids-captured.txt" : L"pids.txt");
    testing::ScopedVariable pids_to{L"LV_PIDS_TO", pids_file.wstring()};
    // The program clears this variable before it starts its copy, so exactly two processes run.
    // The copy inherits LV_PIDS_TO and LV_STAY_MS and stays as long.
    testing::ScopedVariable starts_child{L"LV_STARTS_CHILD", L"1"};
    testing::ScopedVariable stay{L"LV_STAY_MS", L"60000"};
    const auto pids = [&pids_file] {
      std::vector<DWORD> found;
      std::ifstream in(pids_file);
      // A file that does not exist yet gives an empty list, so this can be called repeatedly while
      // the processes start.
      for (DWORD pid = 0; in >> pid;) found.push_back(pid);
      return found;
    };
    CancelFlag flag;
    std::thread giver([&] {
      // Once both are running.
      for (int i = 0; i < 400 && pids().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      flag.cancel();
    });
    const auto before = std::chrono::steady_clock::now();
    Result<ProcessOutcome> outcome;
    {
      const cancellation::Scope scope(&flag);
      outcome = system_platform().run_process({.program = "powershell", .args = {"-Command", "x"}, .capture_output = capture});
    }
    // Must come before the first assertion: returning with the thread unjoined would end the whole
    // test program, and the thread uses flag and pids, which are locals of this pass.
    giver.join();
    ASSERT_FALSE(outcome) << "capture " << capture;
    EXPECT_EQ(outcome.error().text, cancelled_text);
    // The limit lies between the 20 seconds the giver may wait and the 60 seconds the processes
    // stay, so a call that merely waited for its child would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30)) << "capture " << capture;
    ASSERT_EQ(pids().size(), 2U) << "capture " << capture;
    for (const DWORD pid : pids()) {
      // An id that can no longer be opened belongs to a process that has ended. One that still
      // opens may be just ending, so it gets up to five seconds.
      const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
      if (process == nullptr) continue;  // gone already
      EXPECT_EQ(::WaitForSingleObject(process, 5000), WAIT_OBJECT_0) << "process " << pid << " still runs";
      ::CloseHandle(process);
    }
  }
}

TEST_F(RunProcess, MissingProgramIsNotFound) {
  const auto outcome = system_platform().run_process({.program = "lv-no-such-program", .args = {"x"}});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().text, "program not found: lv-no-such-program");
}

TEST_F(RunProcess, NulInAnArgumentStartsNothing) {
  // The length 3 keeps the null byte inside the argument. CreateProcessW reads the command line
  // only up to the first null, so the rest would be lost silently.
  const auto outcome =
      system_platform().run_process({.program = "powershell", .args = {"-Command", std::string("a\0b", 3)}});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().text, "nul byte found in provided data");
  EXPECT_FALSE(recorded());
}

TEST_F(RunProcess, CurrentFolderIsNeverSearchedButPathIs) {
  // A name of its own, so that it can be found only in this folder and not beside the test
  // executable, where the search looks first.
  std::filesystem::copy_file(application_folder() / L"powershell.exe", folder.path() / L"lv-planted.exe");
  std::wstring before(MAX_PATH * 4, L'\0');
  before.resize(::GetCurrentDirectoryW(static_cast<DWORD>(before.size()), before.data()));
  ASSERT_TRUE(::SetCurrentDirectoryW(folder.path().c_str()));
  const auto from_current = system_platform().run_process({.program = "lv-planted"});
  // Both PATH entries are relative and would lead back to the current folder or below it. The
  // lambda limits the changed PATH to this one call.
  const auto from_relative_path = [&] {
    testing::ScopedVariable path{L"PATH", L".;" + folder.path().filename().wstring()};
    return system_platform().run_process({.program = "lv-planted"});
  }();
  ::SetCurrentDirectoryW(before.c_str());
  // Asserted only after the current folder is restored, because a failure returns at once.
  ASSERT_FALSE(from_current);
  EXPECT_EQ(from_current.error().text, "program not found: lv-planted");
  ASSERT_FALSE(from_relative_path);
  EXPECT_EQ(from_relative_path.error().text, "program not found: lv-planted");
  EXPECT_FALSE(recorded());

  // An absolute entry is searched even if it stands in quotes, which have to be taken off first;
  // the folder before it has no such program and is passed over.
  testing::ScopedVariable path{L"PATH", L"C:\\lv-nowhere;\"" + folder.path().wstring() + L"\""};
  const auto from_path = system_platform().run_process({.program = "lv-planted", .args = {"a b"}});
  ASSERT_TRUE(from_path) << from_path.error().text;
  // The child sees the program name as the caller gave it, not the full path where it was found.
  EXPECT_EQ(recorded_command_line(), "lv-planted \"a b\"");
}

}  // namespace
}  // namespace lv::platform
