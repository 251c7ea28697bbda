// Hostile logos through the real lvctl, one child process each: every one fails with its text,
// and the child's peak resident memory stays near the decoding limit, far from what the files
// declare. The peak comes from the kernel's account of the child (wait4), not from timing.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "logo/logo_server.hpp"

extern char** environ;

namespace lv::logo {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// The decoding may take 512 MiB; the program itself, its libraries and the data add a little.
constexpr long peak_limit_kib = 600L * 1024;

struct Measured {
  std::string err;
  int exit_code = -1;
  long peak_kib = 0;
};

// Runs lvctl with its standard error, where failures go, in a pipe and reads the child's own resource usage. A
// spawned child's peak starts from this process's peak (the kernel keeps it across exec), which
// makes the figure an upper bound; this test process stays far below the limit itself.
Measured run_measured(std::vector<std::string> args) {
  Measured measured;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return measured;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::string program = LVCTL_PATH;
  std::vector<char*> argv{program.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) measured.err.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  if (spawned != 0) return measured;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return measured;
  measured.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  measured.peak_kib = usage.ru_maxrss;
  return measured;
}

struct HostileCase {
  const char* name;
  const char* file;  // a fixture for `lvctl raster`, or null
  const char* path;  // else a server path for `lvctl invoke lv_rasterize_receipt_logo`
  const char* text;  // the whole answer; "{url}" stands for the served address
  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

class HostileLogo : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileLogo, FailsWithItsTextWithinTheMemoryLimit) {
  const HostileCase& c = GetParam();
  Measured measured;
  std::string expected = c.text;
  if (c.file != nullptr) {
    measured = run_measured({"raster", testing::fixture_path(c.file)});
    EXPECT_EQ(measured.exit_code, 1);
    EXPECT_EQ(measured.err, expected + "\n");
  } else {
    const std::string url = testing::LogoServer::get().url(c.path);
    if (const auto at = expected.find("{url}"); at != std::string::npos) expected.replace(at, 5, url);
    measured = run_measured({"invoke", "lv_rasterize_receipt_logo", R"({"url":")" + url + R"("})"});
    EXPECT_EQ(measured.exit_code, 1);
    EXPECT_EQ(measured.err, "\"" + expected + "\"\n");
  }
  if (sanitized)
    GTEST_SKIP() << "peak memory not compared: AddressSanitizer's shadow memory and quarantine count in the "
                    "child's resident memory (" << measured.peak_kib / 1024 << " MiB here)";
  EXPECT_GT(measured.peak_kib, 0);
  EXPECT_LE(measured.peak_kib, peak_limit_kib) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileLogo,
    ::testing::Values(
        HostileCase{"row_of_2p29_pixels", "bomb_wide.png", nullptr, "Memory limit exceeded"},
        HostileCase{"interlaced_2p29_rows", "bomb_tall_interlaced.png", nullptr, "Memory limit exceeded"},
        HostileCase{"header_of_2p29_rows", "bomb_header.png", nullptr, "Memory limit exceeded"},
        HostileCase{"interlaced_header_of_2p29_rows", "bomb_header_interlaced.png", nullptr, "Memory limit exceeded"},
        HostileCase{"text_chunk_of_1_GiB", "bomb_chunk_tEXt.png", nullptr, "The PNG image could not be decoded: unexpected end of file"},
        HostileCase{"profile_chunk_of_1_GiB", "bomb_chunk_iCCP.png", nullptr, "The PNG image could not be decoded: unexpected end of file"},
        HostileCase{"gif_frame_of_65535_squared", "bomb_frame.gif", nullptr, "Memory limit exceeded"},
        HostileCase{"lossless_webp_of_10000_squared", "bomb_lossless.webp", nullptr, "Memory limit exceeded"},
        HostileCase{"jpeg_of_10000_scans", "bomb_scans.jpg", nullptr, "The JPEG image could not be decoded: more than 100 scans"},
        HostileCase{"body_of_1_GiB_declared", nullptr, "/big-body/1073741824", "request or response body error for url ({url})"},
        HostileCase{"body_of_1_GiB_chunked", nullptr, "/chunked-body/1073741824", "request or response body error for url ({url})"}),
    [](const ::testing::TestParamInfo<HostileCase>& hostile) { return std::string(hostile.param.name); });

TEST(HostileLogoFile, LargerThanTheLimitIsRefusedUnread) {
  // Sparse: it takes no disk space, and lvctl must not read it to know its size.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("lvctl-huge-" + std::to_string(getpid()) + ".png");
  {
    std::ofstream out(file, std::ios::binary);
    out << "\x89PNG\r\n\x1a\n";
  }
  std::filesystem::resize_file(file, std::uintmax_t{600} * 1024 * 1024);
  const Measured measured = run_measured({"raster", file.string()});
  std::filesystem::remove(file);
  EXPECT_EQ(measured.exit_code, 1);
  EXPECT_EQ(measured.err, "Memory limit exceeded\n");
  if (sanitized) GTEST_SKIP() << "peak memory not compared under AddressSanitizer";
  EXPECT_LE(measured.peak_kib, 64L * 1024);
}

}  // namespace
}  // namespace lv::logo
