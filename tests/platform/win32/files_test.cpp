// Per-user folders and file replacement, through the real Win32 calls.
#include "platform/files.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/win32/scoped_win32.hpp"

namespace lv::platform {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::ptrdiff_t entries(const fs::path& folder) {
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

TEST(UserDataDir, FollowsTheRedirectedLocalApplicationDataFolderAndCreatesIt) {
  const testing::TempFolder temp(L"lv-known-folder");
  const fs::path redirected = temp.path() / L"Łódź local data";
  const testing::ScopedUserShellFolder local(L"Local AppData", redirected);
  const auto folder = user_data_dir();
  ASSERT_TRUE(folder) << folder.error().text;
  EXPECT_EQ(*folder, redirected);
  EXPECT_TRUE(fs::is_directory(redirected));
}

TEST(UserDataDir, IsTheLocalNotTheRoamingFolder) {
  const auto folder = user_data_dir();
  ASSERT_TRUE(folder) << folder.error().text;
  EXPECT_TRUE(folder->is_absolute());
  std::wstring local(MAX_PATH, L'\0');
  local.resize(::GetEnvironmentVariableW(L"LOCALAPPDATA", local.data(), MAX_PATH));
  ASSERT_FALSE(local.empty());
  EXPECT_TRUE(fs::equivalent(*folder, local));
}

TEST(UserHomeDir, IsTheUsersProfileFolder) {
  const auto home = user_home_dir();
  ASSERT_TRUE(home) << home.error().text;
  std::wstring profile(MAX_PATH, L'\0');
  profile.resize(::GetEnvironmentVariableW(L"USERPROFILE", profile.data(), MAX_PATH));
  ASSERT_FALSE(profile.empty());
  EXPECT_TRUE(fs::equivalent(*home, profile));
}

class FileReplacement : public ::testing::Test {
 protected:
  testing::TempFolder temp{L"lv-replace-file"};
};

TEST_F(FileReplacement, ReplacesAnExistingFileAndLeavesNothingElse) {
  const fs::path file = temp.path() / L"store.json";
  std::ofstream(file, std::ios::binary) << "the old content, longer than the new";
  ASSERT_TRUE(replace_file(file, "new\r\nbytes\n"));
  EXPECT_EQ(read(file), "new\r\nbytes\n");
  ASSERT_TRUE(replace_file(file, std::string_view("a\0b", 3)));
  EXPECT_EQ(read(file), std::string("a\0b", 3));
  EXPECT_EQ(entries(temp.path()), 1);
}

TEST_F(FileReplacement, CreatesMissingFolders) {
  const fs::path file = temp.path() / L"één" / L"twee" / L"ß.json";
  const auto written = replace_file(file, "{}");
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(read(file), "{}");
  EXPECT_EQ(entries(file.parent_path()), 1);
}

TEST_F(FileReplacement, AFileWhereAFolderMustBeIsTheSystemsError) {
  std::ofstream(temp.path() / L"plain", std::ios::binary) << "x";
  const auto written = replace_file(temp.path() / L"plain" / L"store.json", "{}");
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().text.ends_with("(os error 3)")) << written.error().text;
  EXPECT_EQ(read(temp.path() / L"plain"), "x");
}

TEST_F(FileReplacement, AFolderInThePlaceOfTheFileStaysAndTheTemporaryFileGoes) {
  fs::create_directories(temp.path() / L"store.json" / L"inside");
  const auto written = replace_file(temp.path() / L"store.json", "{}");
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().text.ends_with("(os error 5)")) << written.error().text;
  EXPECT_TRUE(fs::is_directory(temp.path() / L"store.json" / L"inside"));
  EXPECT_EQ(entries(temp.path()), 1);
}

}  // namespace
}  // namespace lv::platform
