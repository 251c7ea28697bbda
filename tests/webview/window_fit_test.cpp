/*
 * Checks that fit_to_work_area shrinks a wanted size to the work area, width and height each on
 * its own, without going below a least size.
 */
#include "webview/window_fit.hpp"

#include <gtest/gtest.h>

namespace lv::webview {
namespace {

struct FitCase {
  LogicalSize work_area;
  LogicalSize expected;
};

class WindowFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(WindowFit, OpensFittedToASmallerWorkAreaButNeverBelowItsLeastSize) {
  // The arguments are the wanted size, the least size and the work area. For 1280 x 984 only the
  // width is cut; for 1024 x 600 the height stops at 640, taller than the area.
  const LogicalSize fitted = fit_to_work_area({1366, 820}, {1024, 640}, GetParam().work_area);
  EXPECT_EQ(fitted.width, GetParam().expected.width);
  EXPECT_EQ(fitted.height, GetParam().expected.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowFit,
                         ::testing::Values(FitCase{{1920, 1040}, {1366, 820}},  // fits: its own size
                                           FitCase{{1366, 820}, {1366, 820}},
                                           FitCase{{1366, 728}, {1366, 728}},  // 1366 x 768 less a task bar
                                           FitCase{{1280, 984}, {1280, 820}},
                                           FitCase{{1024, 600}, {1024, 640}},  // below the least size
                                           FitCase{{800, 480}, {1024, 640}},
                                           FitCase{{0, 0}, {1366, 820}}));  // no work area reported

}  // namespace
}  // namespace lv::webview
