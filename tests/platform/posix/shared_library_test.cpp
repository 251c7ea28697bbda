// A library reached only when first needed: its functions found once loaded, and a library that
// cannot be loaded leaves every function missing and says why, once, in the log.
#include "platform/posix/shared_library.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/log.hpp"

namespace lv::platform::posix {
namespace {

namespace fs = std::filesystem;

TEST(SharedLibrary, FindsTheFunctionsOfALibraryItLoads) {
  SharedLibrary c("libc.so.6");
  const auto length = c.find<decltype(&std::strlen)>("strlen");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("receipt"), 7U);
  EXPECT_EQ(c.find<decltype(&std::strlen)>("lv_no_such_function"), nullptr);
  EXPECT_EQ(c.problem(), "");
}

TEST(SharedLibrary, ALibraryThatCannotBeLoadedHasNoFunctionsAndTheLogSaysWhyOnce) {
  const std::string seed = std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  const fs::path folder = fs::temp_directory_path() / ("lv-shared-library-" + seed);
  fs::remove_all(folder);
  log::open(folder, "app.log");
  SharedLibrary missing("liblv-no-such-library.so.1");
  EXPECT_EQ(missing.find<decltype(&std::strlen)>("strlen"), nullptr);
  EXPECT_EQ(missing.find<decltype(&std::strlen)>("strlen"), nullptr);
  const std::string problem = missing.problem();
  const auto lines = log::last_lines(folder, "app.log", 10);
  log::open(folder / "app.log" / "gone", "app.log");  // lets go of the file (a log below a file cannot be opened)
  fs::remove_all(folder);

  EXPECT_TRUE(problem.starts_with("liblv-no-such-library.so.1 could not be loaded: ")) << problem;
  EXPECT_NE(problem.find("No such file"), std::string::npos) << problem;
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(lines[0].ends_with(" " + problem)) << lines[0];
}

}  // namespace
}  // namespace lv::platform::posix
