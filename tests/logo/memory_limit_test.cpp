// Hostile logos through the real lvctl, one child process each: every one fails with its text,
// and the child's peak resident memory stays near the decoding limit, far from what the files
// declare; the files that are work rather than memory end at the decoding's time bound. The peak
// and the CPU time come from the kernel's account of the child (wait4), never from a wall clock;
// the child runs under a CPU-time cap well above the bound, so a decoding that ignores the bound
// is stopped and fails the test instead of running for minutes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "fixtures.hpp"
#include "logo/decode_time.hpp"
#include "logo/image_decoder.hpp"
#include "logo/logo_raster.hpp"
#include "logo/logo_server.hpp"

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

// Twice the decoding's bound, and a few seconds for starting and for what precedes decoding.
const rlim_t cpu_cap_seconds =
    static_cast<rlim_t>(2 * std::chrono::duration_cast<std::chrono::seconds>(decode_time_limit).count() + 5);

struct Measured {
  std::string out;  // standard output and standard error, where failures go
  int exit_code = -1;  // -1 when it did not exit (the CPU cap's SIGXCPU, for one)
  int signal = 0;
  long peak_kib = 0;
  double cpu_seconds = 0;
};

// Runs lvctl with its standard output and error in one pipe and reads the child's own resource usage. A
// child's peak starts from this process's peak (the kernel keeps it across exec), which makes the
// figure an upper bound; this test process stays far below the limit itself. Between fork and exec
// the child makes only calls that are safe there.
Measured run_measured(std::vector<std::string> args) {
  Measured measured;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return measured;
  std::string program = LVCTL_PATH;
  std::vector<char*> argv{program.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const rlimit cap{cpu_cap_seconds, cpu_cap_seconds + 1};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    setrlimit(RLIMIT_CPU, &cap);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  char buffer[4096];
  for (ssize_t n; pid > 0 && (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) measured.out.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  if (pid < 0) return measured;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return measured;
  measured.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  measured.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  measured.peak_kib = usage.ru_maxrss;
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; };
  measured.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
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
    EXPECT_NE(measured.signal, SIGXCPU) << "stopped by the CPU cap of " << cpu_cap_seconds << " s";
    EXPECT_EQ(measured.exit_code, 1);
    EXPECT_EQ(measured.out, expected + "\n");
  } else {
    const std::string url = testing::LogoServer::get().url(c.path);
    if (const auto at = expected.find("{url}"); at != std::string::npos) expected.replace(at, 5, url);
    measured = run_measured({"invoke", "lv_rasterize_receipt_logo", R"({"url":")" + url + R"("})"});
    EXPECT_EQ(measured.exit_code, 1);
    EXPECT_EQ(measured.out, "\"" + expected + "\"\n");
  }
  RecordProperty("cpu_seconds", std::to_string(measured.cpu_seconds));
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
        HostileCase{"arithmetic_jpeg_12800_squared_100_scans", "bomb_arithmetic_12800.jpg", nullptr, "The image took too long to decode"},
        HostileCase{"arithmetic_jpeg_6400_squared_100_scans", "bomb_arithmetic_6400.jpg", nullptr, "The image took too long to decode"},
        HostileCase{"png_of_500M_1_bit_rows", "bomb_tall_1bit.png", nullptr, "The image took too long to decode"},
        HostileCase{"png_of_2p28_8_bit_rows", "bomb_tall.png", nullptr, "The image took too long to decode"},
        HostileCase{"png_of_2p27_16_bit_rows", "bomb_tall_16bit.png", nullptr, "The image took too long to decode"},
        HostileCase{"interlaced_png_of_2p28_rows", "bomb_tall_2p28_interlaced.png", nullptr, "The image took too long to decode"},
        HostileCase{"webp_8192_squared_65536_groups", "bomb_groups_8192.webp", nullptr, "Memory limit exceeded"},
        HostileCase{"webp_1024_squared_65536_groups", "bomb_groups_1024.webp", nullptr, "Memory limit exceeded"},
        HostileCase{"body_of_1_GiB_declared", nullptr, "/big-body/1073741824", "request or response body error for url ({url})"},
        HostileCase{"body_of_1_GiB_chunked", nullptr, "/chunked-body/1073741824", "request or response body error for url ({url})"}),
    [](const ::testing::TestParamInfo<HostileCase>& hostile) { return std::string(hostile.param.name); });

// As much work as a logo may honestly be: a 50-megapixel photo rasterizes within the bound, to the
// same raster as the image decoded whole here and converted.
TEST(HonestLogo, A50MegapixelPhotoRasterizesAsTheWholeImageDoes) {
  const std::string file = testing::fixture_path("photo_50mp.jpg");
  const Measured measured = run_measured({"raster", file});
  EXPECT_EQ(measured.exit_code, 0) << measured.out;
  RecordProperty("cpu_seconds", std::to_string(measured.cpu_seconds));
  std::ifstream in(file, std::ios::binary);
  const Bytes data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto whole = decode_image(data);
  ASSERT_TRUE(whole) << whole.error().text;
  EXPECT_EQ(whole->width, 8688U);
  EXPECT_EQ(whole->height, 5792U);
  EXPECT_EQ(measured.out, logo_raster_text(*whole) + "\n");
}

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
  EXPECT_EQ(measured.out, "Memory limit exceeded\n");
  if (sanitized) GTEST_SKIP() << "peak memory not compared under AddressSanitizer";
  EXPECT_LE(measured.peak_kib, 64L * 1024);
}

}  // namespace
}  // namespace lv::logo
