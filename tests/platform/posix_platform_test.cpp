/*
 * Runs the platform's calls against real Linux processes, environment variables and files, and
 * compares the results with exact texts, sizes and exit codes. The tests reach the platform
 * through sys(), and failed calls are checked as returned values with their error text, not as
 * exceptions. The environment belongs to the whole process, so tests that change a variable put it
 * back when they end. Folders made for a test carry the process id, which keeps runs at the same
 * time apart.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/cancellation.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/platform.hpp"
#include "support/scoped_env.hpp"

namespace lv::platform {
namespace {

Platform& sys() { return system_platform(); }

// A call given up ends its child at once, whether its output is read or not, and says why; no
// process is left behind.
TEST(PosixPlatform, GivenUpCallEndsItsChild) {
  for (const bool capture : {true, false}) {
    CancelFlag flag;
    std::thread giver([&flag] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      flag.cancel();
    });
    const auto before = std::chrono::steady_clock::now();
    // Declared outside the scope so that the result can be checked after the scope has ended and
    // the thread is joined.
    Result<platform::ProcessOutcome> r;
    {
      // The flag is not an argument of run_process; it reaches the call through this scope, which
      // must be alive while the call runs.
      const cancellation::Scope scope(&flag);
      r = sys().run_process({.program = "sleep", .args = {"30"}, .capture_output = capture});
    }
    // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
    // that is still joinable ends the whole program.
    giver.join();
    ASSERT_FALSE(r) << "capture " << capture;
    EXPECT_EQ(r.error().text, cancelled_text);
    // The bound lies well above the 100 ms delay and well below the 30 s sleep, so a slow machine
    // passes but waiting for the child to finish does not.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10)) << "capture " << capture;
  }
}

TEST(ProcessRunner, ReportsTheExitCodeAndCapturesBothStreams) {
  auto r = sys().run_process({.program = "sh", .args = {"-c", "printf out; printf err >&2; exit 7"}, .capture_output = true});
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->exit_code, 7U);
  EXPECT_EQ(r->out, "out");
  EXPECT_EQ(r->err, "err");
}

TEST(ProcessRunner, LargeOutputOnBothStreamsDoesNotDeadlock) {
  // Far more than a pipe buffer on each stream, written interleaved.
  auto r = sys().run_process(
      {.program = "sh",
       .args = {"-c", "i=0; while [ $i -lt 2000 ]; do echo 0123456789012345678901234567890123456789012345678901234567890123456789; "
                      "echo abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij >&2; i=$((i+1)); done"},
       .capture_output = true});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 0U);
  // Each line is 70 characters and a newline, so 2000 lines make 142000 bytes a stream. Reading
  // one stream to its end before the other would hang, with the child blocked on the full pipe.
  EXPECT_EQ(r->out.size(), 2000U * 71U);
  EXPECT_EQ(r->err.size(), 2000U * 71U);
}

TEST(ProcessRunner, ArgumentsArePassedAsTheyAreWithNoShellInBetween) {
  // With -c, the argument after the script becomes $0, so "$@" starts at the touch text. printf
  // repeats its format for each argument, and the empty last one still adds its own bar, hence the
  // two at the end.
  const std::vector<std::string> args{"-c", "printf '%s|' \"$@\"", "sh", "$(touch /tmp/lv-never)", "a b", "'q'", ";", ""};
  auto r = sys().run_process({.program = "sh", .args = args, .capture_output = true});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "$(touch /tmp/lv-never)|a b|'q'|;||");
}

TEST(ProcessRunner, StandardInputIsEmpty) {
  auto r = sys().run_process({.program = "wc", .args = {"-c"}, .capture_output = true});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "0\n");
}

TEST(ProcessRunner, LaunchFailuresAreValues) {
  auto missing = sys().run_process({.program = "lumenvale-no-such-program", .args = {}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "program not found: lumenvale-no-such-program");

  // The length is given because a string built from the literal alone would stop at the nul and
  // hold just "a".
  auto nul = sys().run_process({.program = "true", .args = {std::string("a\0b", 3)}});
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().text, "nul byte found in provided data");
}

TEST(ProcessRunner, ASignalEndsAsOneHundredTwentyEightPlusItsNumber) {
  // $$ is the shell's own process id, so the child dies of SIGTERM, number 15, and has no exit
  // code of its own; 128 + 15 gives 143.
  auto r = sys().run_process({.program = "sh", .args = {"-c", "kill -TERM $$"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 128U + 15U);
}

TEST(OsErrorText, IsTheSystemMessageAndTheCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}

class EnvironmentTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so the variable never leaks into a later test.
  void TearDown() override { ::unsetenv("LV_TEST_VARIABLE"); }
};

TEST_F(EnvironmentTest, ValueIsReadAsSetAndInvalidTextCountsAsUnset) {
  EXPECT_FALSE(sys().environment_variable("LV_TEST_VARIABLE"));
  ::setenv("LV_TEST_VARIABLE", " Beta ", 1);
  EXPECT_EQ(sys().environment_variable("LV_TEST_VARIABLE"), " Beta ");
  ::setenv("LV_TEST_VARIABLE", "", 1);
  // Set but empty is a value of its own, distinct from unset.
  EXPECT_EQ(sys().environment_variable("LV_TEST_VARIABLE"), "");
  ::setenv("LV_TEST_VARIABLE", "bad\xFF", 1);
  // The byte FF cannot occur in UTF-8.
  EXPECT_FALSE(sys().environment_variable("LV_TEST_VARIABLE"));
}

TEST(WriteFile, CreatesTruncatesAndReportsTheSystemError) {
  const auto dir = std::filesystem::temp_directory_path() / ("lv-write-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "f.html";
  // The length of 16 keeps the nul and the x after it. The next write is shorter, so any bytes not
  // truncated would show when the file is read back.
  ASSERT_TRUE(sys().write_file(path, std::string("long content\r\n\0x", 16)));
  ASSERT_TRUE(sys().write_file(path, "short"));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "short");

  auto missing = sys().write_file(dir / "no-such-dir" / "f.html", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");

  // A link planted under the predictable name is not followed.
  const auto target = dir / "target";
  // The target does not exist yet, so a write that followed the link would create it.
  std::filesystem::create_symlink(target, dir / "link.html");
  EXPECT_FALSE(sys().write_file(dir / "link.html", "x"));
  EXPECT_FALSE(std::filesystem::exists(target));
  std::filesystem::remove_all(dir);
}

TEST(TempDir, IsAFolderOfTheUsersOwnInTmpdirOrTmp) {
  const std::string own = "lumenvale-" + std::to_string(::geteuid());
  const auto base = std::filesystem::temp_directory_path() / ("lv-tmpdir-" + std::to_string(::getpid()));
  std::filesystem::create_directories(base);
  {
    const testing::ScopedEnv tmpdir("TMPDIR", base.string());
    EXPECT_EQ(*sys().temp_dir(), base / own);
    // owner_all is mode 0700: group and others have no access.
    EXPECT_EQ(std::filesystem::status(base / own).permissions(), std::filesystem::perms::owner_all);
  }
  // Unset, empty or relative: /tmp.
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>(""),
                                                 std::optional<std::string>("-oraw"), std::optional<std::string>("tmp")}) {
    const testing::ScopedEnv tmpdir("TMPDIR", value);
    EXPECT_EQ(*sys().temp_dir(), std::filesystem::path("/tmp") / own);
  }
  std::filesystem::remove_all(base);
}

TEST(PlatformName, IsLinux) {
  EXPECT_EQ(sys().os(), Os::linux);
  EXPECT_EQ(os_name(sys().os()), "linux");
}

}  // namespace
}  // namespace lv::platform
