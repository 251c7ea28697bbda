// The real lvctl executable, as a script or a technician runs it.
#include <gtest/gtest.h>

#include "logo/logo_server.hpp"
#include "platform/platform.hpp"

namespace lv::logo {
namespace {

platform::ProcessOutcome run_lvctl(std::vector<std::string> args) {
  auto outcome = platform::system_platform().run_process({.program = LVCTL_PATH, .args = std::move(args), .capture_output = true});
  EXPECT_TRUE(outcome) << outcome.error().text;
  return outcome ? *outcome : platform::ProcessOutcome{99, "", ""};
}

TEST(LvctlLogo, InvokeFetchesAServedPngAndRepliesWithItsRasterText) {
  const std::string url = testing::LogoServer::get().url("/files/logo.png");
  const auto outcome = run_lvctl({"invoke", "lv_rasterize_receipt_logo", R"({"url":")" + url + R"("})"});
  EXPECT_EQ(outcome.exit_code, 0U) << outcome.err;
  EXPECT_EQ(outcome.out, "\"1d4c1a011d76300002000300ff00aaa0fff01d4c00000a\"\n");
}

TEST(LvctlLogo, InvokeRejectsAMissingLogoWithTheStatusText) {
  const std::string url = testing::LogoServer::get().url("/status/404");
  const auto outcome = run_lvctl({"invoke", "lv_rasterize_receipt_logo", R"({"url":")" + url + R"("})"});
  EXPECT_EQ(outcome.exit_code, 1U);
  EXPECT_EQ(outcome.out, "\"Logo fetch failed with status 404 Not Found\"\n");
}

TEST(LvctlLogo, InvokeRejectsAUrlThatIsNotAString) {
  const auto outcome = run_lvctl({"invoke", "lv_rasterize_receipt_logo", R"({"url":42})"});
  EXPECT_EQ(outcome.exit_code, 1U);
  EXPECT_NE(outcome.out.find("url"), std::string::npos);
}

TEST(LvctlLogo, RasterDecodesALocalFile) {
  const auto outcome = run_lvctl({"raster", testing::fixture_path("logo.gif")});
  EXPECT_EQ(outcome.exit_code, 0U) << outcome.err;
  EXPECT_EQ(outcome.out, "1d4c1a011d76300002000300ff00aaa0fff01d4c00000a\n");
}

TEST(LvctlLogo, RasterPrintsTheFailureTextAndExitsOne) {
  const auto outcome = run_lvctl({"raster", testing::fixture_path("logo.svg")});
  EXPECT_EQ(outcome.exit_code, 1U);
  EXPECT_EQ(outcome.out, "The image format could not be determined\n");
}

TEST(LvctlLogo, RasterOfAMissingFileIsAUsageError) {
  const auto outcome = run_lvctl({"raster", testing::fixture_path("no-such-file.png")});
  EXPECT_EQ(outcome.exit_code, 2U);
  EXPECT_EQ(outcome.out, "");
  EXPECT_FALSE(outcome.err.empty());
}

// A device never ends and a FIFO may never start: neither is read. (/dev/zero once read until the
// memory ran out.)
TEST(LvctlLogo, RasterRefusesWhatIsNotARegularFile) {
  for (const std::string& path : {std::string("/dev/zero"), testing::fixture_path("")}) {
    const auto outcome = run_lvctl({"raster", path});
    EXPECT_EQ(outcome.exit_code, 2U) << path;
    EXPECT_EQ(outcome.out, "") << path;
    EXPECT_EQ(outcome.err, "lvctl: `" + path + "` is not a regular file; give an image file\n");
  }
}

}  // namespace
}  // namespace lv::logo
