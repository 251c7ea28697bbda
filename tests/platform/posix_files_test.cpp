// Listing, removing and dating files below a folder, and reading them with a size cap, through the
// real system calls; never through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/files.hpp"
#include "support/scoped_env.hpp"

namespace lv::platform {
namespace {

namespace fs = std::filesystem;

// Each test starts with four entries in the folder: two regular files of 5 and 1 bytes, an empty
// subfolder, and a link. The link's target lies outside the folder, so a call that followed it
// would show up as a change to "outside". The sizes, the listing and the final count of entries
// rest on this set.
class FilesBelow : public ::testing::Test {
 protected:
  lv::testing::TempFolder temp{"lv-files-below"};
  fs::path folder = temp.path() / "cache";

  void SetUp() override {
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "a.logo") << "12345";
    std::ofstream(folder / "b.logo") << "1";
    std::ofstream(temp.path() / "outside") << "keep me";
    fs::create_symlink(temp.path() / "outside", folder / "link.logo");
  }
};

TEST_F(FilesBelow, ListingShowsRegularFilesOnlyWithTheirSizes) {
  auto files = list_files_below(temp.path(), "cache");
  ASSERT_TRUE(files) << files.error().text;
  // A directory is read in no set order, so the entries are sorted by name before they are
  // compared by position.
  std::ranges::sort(*files, {}, &FileEntry::name);
  ASSERT_EQ(files->size(), 2U);
  EXPECT_EQ((*files)[0].name, "a.logo");
  EXPECT_EQ((*files)[0].size, 5U);
  EXPECT_EQ((*files)[1].name, "b.logo");
  EXPECT_EQ((*files)[1].size, 1U);
  // A folder that does not exist is a success with an empty list, not an error.
  const auto missing = list_files_below(temp.path(), "absent");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());
}

TEST_F(FilesBelow, AFolderThatIsALinkIsNotListed) {
  fs::create_directory_symlink(folder, temp.path() / "linked");
  // The link is refused in both places: as the name below the root, and as the root itself with an
  // empty name.
  EXPECT_FALSE(list_files_below(temp.path(), "linked"));
  EXPECT_FALSE(list_files_below(temp.path() / "linked", ""));
}

TEST_F(FilesBelow, RemovalTakesTheLinkNotItsTargetAndAMissingFileIsNoFailure) {
  EXPECT_TRUE(remove_file_below(folder, "link.logo"));
  // symlink_status looks at the link itself. Plain exists would follow it, and would also say
  // false for a link left dangling because its target was removed instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link.logo")));
  EXPECT_TRUE(fs::exists(temp.path() / "outside"));
  EXPECT_TRUE(remove_file_below(folder, "a.logo"));
  EXPECT_FALSE(fs::exists(folder / "a.logo"));
  EXPECT_TRUE(remove_file_below(folder, "a.logo"));
  EXPECT_TRUE(remove_file_below(temp.path() / "absent", "a.logo"));
}

TEST_F(FilesBelow, TheModificationTimeIsSetExactly) {
  // The odd nanoseconds make rounding visible: a time kept only to the microsecond would end in
  // 123456000 and fail the comparison.
  const auto when = std::chrono::sys_days(std::chrono::year(2025) / 6 / 1) + std::chrono::nanoseconds(123456789);
  ASSERT_TRUE(set_modified_below(folder, "a.logo", when));
  const auto files = list_files_below(folder, "");
  ASSERT_TRUE(files);
  const auto a = std::ranges::find(*files, "a.logo", &FileEntry::name);
  ASSERT_NE(a, files->end());
  EXPECT_EQ(a->modified, when);
  // The link is dated itself; its target keeps its time.
  const auto outside_before = fs::last_write_time(temp.path() / "outside");
  ASSERT_TRUE(set_modified_below(folder, "link.logo", when));
  EXPECT_EQ(fs::last_write_time(temp.path() / "outside"), outside_before);
  EXPECT_FALSE(set_modified_below(folder, "absent.logo", when));
}

TEST_F(FilesBelow, AFileLargerThanTheCapIsNotRead) {
  // The cap is inclusive: 5 bytes pass a cap of 5, and a cap of 4 gives an error. value_or turns
  // an error into nullopt, which never equals the text.
  EXPECT_EQ(read_file_below(folder, "a.logo", 5).value_or(std::nullopt), "12345");
  EXPECT_FALSE(read_file_below(folder, "a.logo", 4));
}

TEST_F(FilesBelow, AReplacementThatIsNotFlushedIsStillWholeAndLeavesNothingElse) {
  ASSERT_TRUE(replace_file_below(folder, "a.logo", "new", Readers::owner, Flush::no));
  EXPECT_EQ(read_file_below(folder, "a.logo").value_or(std::nullopt), "new");
  // a.logo, b.logo, link.logo and sub make four; a temporary file left behind would make five.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
}

}  // namespace
}  // namespace lv::platform
