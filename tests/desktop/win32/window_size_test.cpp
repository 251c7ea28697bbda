// The main window's size on monitors of two scale factors, measured by a probe that opens the
// window as the app does. Wine's screen (and work area) is 1024 x 768, smaller than the window: it
// opens fitted to it, frame included, but never below its least size of 1024 x 640 logical pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "desktop/win32/watched_run.hpp"
#include "platform/win32/scoped_win32.hpp"

namespace lv::testing {
namespace {

struct SizeCase {
  const char* name;
  std::uint32_t dpi;
  std::string_view expected;  // the probe's line, as a Windows program writes it
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class MainWindowSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(MainWindowSize, IsFittedToTheWorkAreaNotBelowItsScaledMinimum) {
  const SizeCase& c = GetParam();
  // The system's DPI, read by each program as it starts.
  const std::string dpi(reinterpret_cast<const char*>(&c.dpi), sizeof c.dpi);
  ScopedUserRegistryValue pixels{L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, dpi};
  const WatchedRun run = run_watched(WINDOW_SIZE_PROBE_PATH, L"", 30000);
  ASSERT_EQ(run.exit_code, 0U) << run.error_output;
  EXPECT_EQ(run.output, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, MainWindowSize,
    ::testing::Values(SizeCase{"Scale1", 96, "scale 1 opened 1024x741 shrunk 1024x640 maximized 1\r\n"},
                      SizeCase{"Scale1_5", 144, "scale 1.5 opened 1536x960 shrunk 1536x960 maximized 1\r\n"}),
    [](const ::testing::TestParamInfo<SizeCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lv::testing
