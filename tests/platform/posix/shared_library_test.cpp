// A library reached only when first needed: its functions found once loaded, and a library that
// cannot be loaded leaves every function missing and says why, once, in the log.
#include "platform/posix/shared_library.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/scoped_log.hpp"

namespace lv::platform::posix {
namespace {

TEST(SharedLibrary, FindsTheFunctionsOfALibraryItLoads) {
  SharedLibrary c("libc.so.6");
  const auto length = c.find<decltype(&std::strlen)>("strlen");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("receipt"), 7U);
  EXPECT_EQ(c.find<decltype(&std::strlen)>("lv_no_such_function"), nullptr);
  EXPECT_EQ(c.problem(), "");
}

TEST(SharedLibrary, ALibraryThatCannotBeLoadedHasNoFunctionsAndTheLogSaysWhyOnce) {
  const testing::ScopedLog log("shared-library");
  SharedLibrary missing("liblv-no-such-library.so.1");
  EXPECT_EQ(missing.find<decltype(&std::strlen)>("strlen"), nullptr);
  EXPECT_EQ(missing.find<decltype(&std::strlen)>("strlen"), nullptr);
  const std::string problem = missing.problem();
  const auto lines = log.lines();

  EXPECT_TRUE(problem.starts_with("liblv-no-such-library.so.1 could not be loaded: ")) << problem;
  EXPECT_NE(problem.find("No such file"), std::string::npos) << problem;
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(lines[0].ends_with(" " + problem)) << lines[0];
}

}  // namespace
}  // namespace lv::platform::posix
