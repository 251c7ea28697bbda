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
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "\"Logo fetch failed with status 404 Not Found\"\n");
}

TEST(LvctlLogo, InvokeRejectsAUrlThatIsNotAString) {
  const auto outcome = run_lvctl({"invoke", "lv_rasterize_receipt_logo", R"({"url":42})"});
  EXPECT_EQ(outcome.exit_code, 1U);
  EXPECT_NE(outcome.err.find("url"), std::string::npos);
}

TEST(LvctlLogo, RasterDecodesALocalFile) {
  const auto outcome = run_lvctl({"raster", testing::fixture_path("logo.gif")});
  EXPECT_EQ(outcome.exit_code, 0U) << outcome.err;
  EXPECT_EQ(outcome.out, "1d4c1a011d76300002000300ff00aaa0fff01d4c00000a\n");
}

TEST(LvctlLogo, RasterWritesTheFailureTextOnStandardErrorAndExitsOne) {
  const auto outcome = run_lvctl({"raster", testing::fixture_path("logo.svg")});
  EXPECT_EQ(outcome.exit_code, 1U);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "The image format could not be determined\n");
}

TEST(LvctlLogo, RasterOfAMissingFileFailsWithExitOne) {
  const auto outcome = run_lvctl({"raster", testing::fixture_path("no-such-file.png")});
  EXPECT_EQ(outcome.exit_code, 1U);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "lvctl: cannot open `" + testing::fixture_path("no-such-file.png") + "`\n");
}

}  // namespace
}  // namespace lv::logo
