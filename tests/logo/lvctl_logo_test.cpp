// The real lvctl executable, as a script or a technician runs it, with a data folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "logo/http_fetch.hpp"
#include "logo/logo_cache.hpp"
#include "logo/logo_server.hpp"
#include "platform/platform.hpp"
#include "support/scoped_env.hpp"

namespace lv::logo {
namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own data folder. `data`
// must stay declared before `data_home`: members are initialised in that order, and the variable
// takes its value from the folder's path.
class LvctlLogo : public ::testing::Test {
 protected:
  lv::testing::TempFolder data{"lv-lvctl-data"};
  lv::testing::ScopedEnv data_home{"XDG_DATA_HOME", data.path().string()};

  platform::ProcessOutcome run_lvctl(std::vector<std::string> args) {
    auto outcome = platform::system_platform().run_process({.program = LVCTL_PATH, .args = std::move(args), .capture_output = true});
    EXPECT_TRUE(outcome) << outcome.error().text;
    return outcome ? *outcome : platform::ProcessOutcome{99, "", ""};
  }

  // The address is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
  platform::ProcessOutcome invoke_logo(const std::string& url) {
    return run_lvctl({"invoke", "lv_rasterize_receipt_logo", R"({"url":")" + url + R"("})"});
  }
};

TEST_F(LvctlLogo, InvokeFetchesAServedPngAndRepliesWithItsRasterText) {
  const std::string url = testing::LogoServer::get().url("/files/logo.png");
  const auto outcome = run_lvctl({"invoke", "lv_rasterize_receipt_logo", R"({"url":")" + url + R"("})"});
  EXPECT_EQ(outcome.exit_code, 0U) << outcome.err;
  // The reply is a JSON string, hence the quotes. After twelve header bytes come three rows of two
  // bytes: ff00, aaa0 and fff0. The logo is 12 dots wide, so the low four bits of each row's
  // second byte are padding; the margin 1a01, low byte first, is 282 = (576 - 12) div 2.
  EXPECT_EQ(outcome.out, "\"1d4c1a011d76300002000300ff00aaa0fff01d4c00000a\"\n");
}

TEST_F(LvctlLogo, InvokeRejectsAMissingLogoWithTheStatusText) {
  const std::string url = testing::LogoServer::get().url("/status/404");
  const auto outcome = run_lvctl({"invoke", "lv_rasterize_receipt_logo", R"({"url":")" + url + R"("})"});
  EXPECT_EQ(outcome.exit_code, 1U);
  EXPECT_EQ(outcome.out, "");
  // Errors of `invoke` are JSON strings as well, and go to standard error alone.
  EXPECT_EQ(outcome.err, "\"Logo fetch failed with status 404 Not Found\"\n");
}

TEST_F(LvctlLogo, InvokeRejectsAUrlThatIsNotAString) {
  const auto outcome = run_lvctl({"invoke", "lv_rasterize_receipt_logo", R"({"url":42})"});
  EXPECT_EQ(outcome.exit_code, 1U);
  EXPECT_NE(outcome.err.find("url"), std::string::npos);
}

TEST_F(LvctlLogo, RasterDecodesALocalFile) {
  const auto outcome = run_lvctl({"raster", testing::fixture_path("logo.gif")});
  EXPECT_EQ(outcome.exit_code, 0U) << outcome.err;
  // The same raster as the served PNG gives, but bare: `raster` prints plain text where `invoke`
  // prints JSON.
  EXPECT_EQ(outcome.out, "1d4c1a011d76300002000300ff00aaa0fff01d4c00000a\n");
}

TEST_F(LvctlLogo, RasterWritesTheFailureTextOnStandardErrorAndExitsOne) {
  const auto outcome = run_lvctl({"raster", testing::fixture_path("logo.svg")});
  EXPECT_EQ(outcome.exit_code, 1U);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "The image format could not be determined\n");
}

TEST_F(LvctlLogo, RasterOfAMissingFileFailsWithExitOne) {
  const auto outcome = run_lvctl({"raster", testing::fixture_path("no-such-file.png")});
  EXPECT_EQ(outcome.exit_code, 1U);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "lvctl: cannot open `" + testing::fixture_path("no-such-file.png") + "`\n");
}

TEST_F(LvctlLogo, InvokeKeepsTheLogoInTheAppsDataFolderAndLogoCacheListsAndClearsIt) {
  const std::string url = testing::LogoServer::get().url("/cached/lvctl-list?x=1");
  // Must come before the logo is requested: it gives the address a max-age of 600 seconds (%3D is
  // an encoded `=`), which is what puts a time in the second column of the list.
  const auto control = fetch(testing::LogoServer::get().url("/control/lvctl-list?cache_control=max-age%3D600"), FetchLimits{},
                             [](std::string_view) { return std::optional<std::string>(); });
  ASSERT_TRUE(control) << control.error().text;
  EXPECT_EQ(invoke_logo(url).exit_code, 0U);
  // Where the app keeps its data too.
  EXPECT_TRUE(std::filesystem::is_regular_file(data.path() / "com.lumenvale.pos" / "logo-cache" / LogoCache::file_name(url)));

  const auto listed = run_lvctl({"logo-cache", "list"});
  EXPECT_EQ(listed.exit_code, 0U) << listed.err;
  const auto lines = listed.out;
  ASSERT_TRUE(lines.starts_with("last used\tfresh until\tbytes\taddress\n")) << lines;
  const std::string entry = lines.substr(lines.find('\n') + 1);
  // 2025-06-01T10:00:00Z <tab> a time as well, as it is fresh <tab> bytes <tab> the address
  EXPECT_TRUE(entry.ends_with("\t" + url + "\n")) << entry;
  EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 1);
  // A time takes 20 characters, at 0 to 19, with `T` at 10 and `Z` at 19. The tab is at 20, so the
  // second time starts at 21 and has its `T` at 21 + 10 = 31.
  EXPECT_EQ(entry[10], 'T');
  EXPECT_EQ(entry[19], 'Z');
  EXPECT_EQ(entry.substr(20, 1), "\t");
  EXPECT_EQ(entry[31], 'T');

  const auto cleared = run_lvctl({"logo-cache", "clear"});
  EXPECT_EQ(cleared.exit_code, 0U);
  EXPECT_EQ(cleared.out, "removed 1 cached logo\n");
  // Each run is a new process, so an empty list here shows that the entry is gone from the disk,
  // with the header still printed.
  EXPECT_EQ(run_lvctl({"logo-cache", "list"}).out, "last used\tfresh until\tbytes\taddress\n");
}

TEST_F(LvctlLogo, LogoCacheWithoutAKnownActionIsAUsageError) {
  // No action, an unknown one, and a known one with an argument too many. Usage errors exit with
  // 2, failures of the work itself with 1.
  for (const auto& args : std::vector<std::vector<std::string>>{{"logo-cache"}, {"logo-cache", "purge"}, {"logo-cache", "list", "x"}}) {
    const auto outcome = run_lvctl(args);
    EXPECT_EQ(outcome.exit_code, 2U);
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(outcome.err.empty());
  }
}

// A device never ends and a FIFO may never start: neither is read. (/dev/zero once read until the
// memory ran out.)
TEST_F(LvctlLogo, RasterRefusesWhatIsNotARegularFile) {
  for (const std::string& path : {std::string("/dev/zero"), testing::fixture_path("")}) {
    const auto outcome = run_lvctl({"raster", path});
    // Exit code 2, as for a usage error, whereas a path that does not exist gives 1.
    EXPECT_EQ(outcome.exit_code, 2U) << path;
    EXPECT_EQ(outcome.out, "") << path;
    EXPECT_EQ(outcome.err, "lvctl: `" + path + "` is not a regular file; give an image file\n");
  }
}

}  // namespace
}  // namespace lv::logo
