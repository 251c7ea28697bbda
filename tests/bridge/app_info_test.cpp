/*
 * Checks how the application's identity and the platform's answers are joined into one AppInfo,
 * and how a version is written as text. The fake platform stands for the system, so its
 * environment and operating system are set directly.
 */
#include "bridge/app_info.hpp"

#include <gtest/gtest.h>

#include "support/fake_platform.hpp"

namespace lv::bridge {
namespace {

const AppIdentity app{.product_name = "Lumenvale", .version = {.major = 0, .minor = 1, .patch = 1}};

// Sets nothing on the fake, so "linux" here is the fake's own default system.
TEST(AppInfo, UnsetChannelIsProduction) {
  testing::FakePlatform platform;
  const AppInfo info = app_info(app, platform);
  EXPECT_EQ(info.name, "Lumenvale");
  EXPECT_EQ(info.version, "0.1.1");
  EXPECT_EQ(info.platform, "linux");
  EXPECT_EQ(info.release_channel, "production");
}

// An empty value counts as set and stays "", not "production". One platform serves all four
// rounds, so an answer remembered from the first would fail the second.
TEST(AppInfo, ChannelIsKeptExactlyAndReadAtEveryCall) {
  testing::FakePlatform platform;
  for (const std::string value : {" Beta ", "STAGING", "", "canal-\xC3\xA9t\xC3\xA9"}) {
    platform.environment[std::string(release_channel_variable)] = value;
    EXPECT_EQ(app_info(app, platform).release_channel, value);
  }
}

TEST(AppInfo, PlatformComesFromThePlatform) {
  testing::FakePlatform platform;
  platform.os_kind = platform::Os::windows;
  EXPECT_EQ(app_info(app, platform).platform, "windows");
}

// The pre-release follows a hyphen and the build a plus, in that order. A part left empty brings
// no sign of its own, so a build alone gives 0.1.1+20261216.
TEST(SemanticVersion, WritesPreReleaseAndBuild) {
  EXPECT_EQ(to_string({.major = 1, .minor = 2, .patch = 3}), "1.2.3");
  EXPECT_EQ(to_string({.major = 1, .minor = 0, .patch = 0, .pre_release = "rc.1", .build = "exp.sha.5114f85"}),
            "1.0.0-rc.1+exp.sha.5114f85");
  EXPECT_EQ(to_string({.major = 0, .minor = 1, .patch = 1, .build = "20261216"}), "0.1.1+20261216");
}

}  // namespace
}  // namespace lv::bridge
