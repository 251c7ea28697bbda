// Per-user folders, file replacement, listing, removal and dating, through the real Win32 calls.
#include "platform/files.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/platform.hpp"
#include "platform/win32/scoped_win32.hpp"

namespace lv::platform {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  // Text mode would turn CR LF into LF on Windows and hide a difference in the bytes that the
  // tests compare.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::ptrdiff_t entries(const fs::path& folder) {
  // Counts files and folders directly inside, not deeper ones, so a temporary file left beside the
  // target raises the number.
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

TEST(UserDataDir, FollowsTheRedirectedLocalApplicationDataFolderAndCreatesIt) {
  const testing::TempFolder temp(L"lv-known-folder");
  const fs::path redirected = temp.path() / L"Łódź local data";
  // Declared after temp and so destroyed before it, while the folder it points to still exists.
  const testing::ScopedUserShellFolder local(L"Local AppData", redirected);
  const auto folder = user_data_dir();
  ASSERT_TRUE(folder) << folder.error().text;
  EXPECT_EQ(*folder, redirected);
  // The test itself only builds this path and never creates the folder.
  EXPECT_TRUE(fs::is_directory(redirected));
}

TEST(UserDataDir, IsTheLocalNotTheRoamingFolder) {
  const auto folder = user_data_dir();
  ASSERT_TRUE(folder) << folder.error().text;
  EXPECT_TRUE(folder->is_absolute());
  std::wstring local(MAX_PATH, L'\0');
  // The call returns the length without the closing null, or 0 if the variable is missing; the
  // resize then leaves an empty string for the assertion below to catch.
  local.resize(::GetEnvironmentVariableW(L"LOCALAPPDATA", local.data(), MAX_PATH));
  ASSERT_FALSE(local.empty());
  // Compares which folder is meant, not the spelling, so letter case or short names make no
  // difference.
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
  // GoogleTest builds a new fixture object for each test, so each starts with its own folder
  // object and can check exact entry counts.
  testing::TempFolder temp{L"lv-replace-file"};
};

TEST_F(FileReplacement, ReplacesAnExistingFileAndLeavesNothingElse) {
  const fs::path file = temp.path() / L"store.json";
  // Longer than the replacement on purpose: writing over it without cutting the file would leave
  // the old tail behind.
  std::ofstream(file, std::ios::binary) << "the old content, longer than the new";
  ASSERT_TRUE(replace_file_below(temp.path(), L"store.json", "new\r\nbytes\n"));
  EXPECT_EQ(read(file), "new\r\nbytes\n");
  // The explicit length 3 keeps the null byte and the "b"; a plain literal would end after "a".
  ASSERT_TRUE(replace_file_below(temp.path(), L"store.json", std::string_view("a\0b", 3)));
  EXPECT_EQ(read(file), std::string("a\0b", 3));
  EXPECT_EQ(entries(temp.path()), 1);
  // A failed read becomes nullopt here, so failure and absence both differ from the expected
  // bytes.
  EXPECT_EQ(read_file_below(temp.path(), L"store.json").value_or(std::nullopt), std::string("a\0b", 3));
  // The fallback is turned round: a missing file has to be a success holding nullopt, while an
  // error would show up as "<failed>".
  EXPECT_EQ(read_file_below(temp.path(), fs::path(L"absent") / L"x.json").value_or("<failed>"), std::nullopt);
}

TEST_F(FileReplacement, CreatesMissingFoldersTheStoresFolderToo) {
  const fs::path relative = fs::path(L"\u00e9\u00e9n") / L"twee" / L"\u00df.json";
  // Neither "stores" nor the two folders below it exist yet, so this one call has to make all
  // three.
  const auto written = replace_file_below(temp.path() / L"stores", relative, "{}");
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(read(temp.path() / L"stores" / relative), "{}");
  EXPECT_EQ(entries(temp.path() / L"stores" / relative.parent_path()), 1);
}

TEST_F(FileReplacement, AFileWhereAFolderMustBeIsTheSystemsError) {
  std::ofstream(temp.path() / L"plain", std::ios::binary) << "x";
  const auto written = replace_file_below(temp.path(), fs::path(L"plain") / L"store.json", "{}");
  ASSERT_FALSE(written);
  // 267 is ERROR_DIRECTORY. Only the ending is compared because the system's wording before it
  // depends on the language.
  EXPECT_TRUE(written.error().text.ends_with("(os error 267)")) << written.error().text;
  EXPECT_EQ(read(temp.path() / L"plain"), "x");
}

TEST_F(FileReplacement, AFolderInThePlaceOfTheFileStaysAndTheTemporaryFileGoes) {
  fs::create_directories(temp.path() / L"store.json" / L"inside");
  const auto written = replace_file_below(temp.path(), L"store.json", "{}");
  ASSERT_FALSE(written);
  // 5 is ERROR_ACCESS_DENIED, which Windows gives when a file is to be moved over a folder.
  EXPECT_TRUE(written.error().text.ends_with("(os error 5)")) << written.error().text;
  EXPECT_TRUE(fs::is_directory(temp.path() / L"store.json" / L"inside"));
  // The one entry is the store.json folder itself, so the temporary file is gone although the
  // replacement failed.
  EXPECT_EQ(entries(temp.path()), 1);
}

// A name part of 244 characters, the longest a store name may have, in a path beyond MAX_PATH.
TEST_F(FileReplacement, ALongNameIsWrittenAndReadBeyondMaxPath) {
  const fs::path relative = fs::path(L"sub") / std::wstring(244, L'n');
  // The name alone is shorter than MAX_PATH (260); without this check a short temporary path could
  // let the test pass without reaching the long case.
  ASSERT_GT((temp.path() / relative).native().size(), std::size_t{MAX_PATH});
  const auto written = replace_file_below(temp.path(), relative, "{}");
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(read_file_below(temp.path(), relative).value_or(std::nullopt), "{}");
}

TEST_F(FileReplacement, LeftoversOfInterruptedReplacementsAreRemoved) {
  // Two leftovers of s.json with six-character endings, which must go, then one of another store
  // and one with a one-character ending, which must both stay.
  for (const wchar_t* name : {L"s.json.tmp-abc123", L"s.json.tmp-zz9zz9", L"o.json.tmp-abc123", L"s.json.tmp-x"})
    std::ofstream(temp.path() / name, std::ios::binary) << "half";
  remove_leftovers_below(temp.path(), L"s.json");
  EXPECT_FALSE(fs::exists(temp.path() / L"s.json.tmp-abc123"));
  EXPECT_FALSE(fs::exists(temp.path() / L"s.json.tmp-zz9zz9"));
  EXPECT_TRUE(fs::exists(temp.path() / L"o.json.tmp-abc123"));
  EXPECT_TRUE(fs::exists(temp.path() / L"s.json.tmp-x"));
}

// A link below the folder, or the folder itself as a link, is never gone through.
TEST_F(FileReplacement, NoLinkIsFollowed) {
  const fs::path outside = temp.path() / L"outside";
  fs::create_directories(outside);
  std::ofstream(outside / L"x.json", std::ios::binary) << "{\"secret\":1}";
  const fs::path stores = temp.path() / L"stores";
  fs::create_directories(stores);
  // Windows lets an account create symbolic links only with a privilege or in developer mode, so a
  // refusal skips the test instead of failing it.
  if (!::CreateSymbolicLinkW((stores / L"linked").c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) ||
      !::CreateSymbolicLinkW((temp.path() / L"linked-stores").c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
    GTEST_SKIP() << "no symbolic links here: " << os_error_text(static_cast<int>(::GetLastError()));
  // Wine 8 makes the link a plain Unix link that it shows as an ordinary folder.
  const DWORD attributes = ::GetFileAttributesW((stores / L"linked").c_str());
  // Without the reparse attribute a link looks like a real folder, and the refusals expected below
  // would have nothing to go by.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    GTEST_SKIP() << "this system does not show symbolic links as reparse points";
  EXPECT_FALSE(read_file_below(stores, fs::path(L"linked") / L"x.json"));
  EXPECT_FALSE(replace_file_below(stores, fs::path(L"linked") / L"new.json", "{}"));
  // Here the base folder itself is the link, not a part of the relative path.
  EXPECT_FALSE(read_file_below(temp.path() / L"linked-stores", L"x.json"));
  EXPECT_FALSE(replace_file_below(temp.path() / L"linked-stores", L"new.json", "{}"));
  // A returned error is not enough: nothing may have been written through the link before the call
  // failed.
  EXPECT_FALSE(fs::exists(outside / L"new.json"));
  EXPECT_EQ(read(outside / L"x.json"), "{\"secret\":1}");
}

TEST_F(FileReplacement, ListingRemovalAndModificationTimesOfTheFilesInAFolder) {
  const fs::path folder = temp.path() / L"cache";
  fs::create_directories(folder / L"sub");
  std::ofstream(folder / L"a.logo", std::ios::binary) << "12345";
  ASSERT_TRUE(replace_file_below(folder, L"b.logo", "1", Readers::owner, Flush::no));
  // File times count in steps of 100 ns, so 123457 microseconds (1234570 steps) are stored exactly
  // and can be compared for equality below. The odd last digits would reveal rounding to
  // milliseconds.
  const auto when = std::chrono::sys_days(std::chrono::year(2025) / 6 / 1) + std::chrono::microseconds(123457);
  ASSERT_TRUE(set_modified_below(folder, L"a.logo", when));

  auto files = list_files_below(temp.path(), L"cache");
  ASSERT_TRUE(files) << files.error().text;
  // The listing promises no order, so it is sorted before entries are checked by index.
  std::ranges::sort(*files, {}, &FileEntry::name);
  ASSERT_EQ(files->size(), 2U);  // the folder is left out
  EXPECT_EQ((*files)[0].name, "a.logo");
  EXPECT_EQ((*files)[0].size, 5U);
  EXPECT_EQ((*files)[0].modified, when);
  EXPECT_EQ((*files)[1].name, "b.logo");
  EXPECT_EQ((*files)[1].size, 1U);
  // The fallback list has one entry, so an error would fail this check; an absent folder has to be
  // a success with an empty list.
  EXPECT_TRUE(list_files_below(temp.path(), L"absent").value_or(std::vector<FileEntry>{{}}).empty());

  // The file has 5 bytes: a limit of 4 is an error, not a shortened read, and a limit of exactly 5
  // still passes.
  EXPECT_FALSE(read_file_below(folder, L"a.logo", 4));
  EXPECT_EQ(read_file_below(folder, L"a.logo", 5).value_or(std::nullopt), "12345");
  EXPECT_TRUE(remove_file_below(folder, L"a.logo"));
  EXPECT_FALSE(fs::exists(folder / L"a.logo"));
  // Removing a file that is already gone counts as success, whereas setting its time in the next
  // line does not.
  EXPECT_TRUE(remove_file_below(folder, L"a.logo"));
  EXPECT_FALSE(set_modified_below(folder, L"a.logo", when));
}

}  // namespace
}  // namespace lv::platform
