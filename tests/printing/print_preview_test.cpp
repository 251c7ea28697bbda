#include "printing/print_preview.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "base/sha256.hpp"
#include "platform/files.hpp"
#include "support/fake_platform.hpp"

namespace lv::printing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every length of job name, at the narrowest and widest widths, makes a name a file system takes;
// one that fits already is left exactly as it was.
TEST(PrintPreviewFileName, AlwaysFitsAndIsUnchangedWhereItFits) {
  for (const std::optional<std::uint16_t> width : {std::optional<std::uint16_t>(0), std::optional<std::uint16_t>(),
                                                   std::optional<std::uint16_t>(65535)}) {
    const std::string tail = "-" + std::to_string(width.value_or(80)) + "mm.html";
    for (std::size_t length = 0; length <= 400; ++length) {
      const std::string job(length, 'a');
      const std::string name = print_preview_file_name(job, width);
      EXPECT_LE(name.size(), 255U) << length;
      if (16 + length + tail.size() <= 255) {
        EXPECT_EQ(name, "lumenvale-print-" + job + tail) << length;
      }
    }
  }
}

// A long name keeps its readable start, then "-" and 16 digits of the whole name's digest: two
// long names that differ only at the end get files of their own.
TEST(PrintPreviewFileName, LongNameKeepsItsStartAndEndsWithADigestOfTheWholeName) {
  const std::string start = "Order 12/A for table 4, " + std::string(220, 'x');
  const std::string one = start + " copy 1";
  const std::string two = start + " copy 2";
  const std::string name = print_preview_file_name(one, 80);
  EXPECT_EQ(name.size(), 255U);
  EXPECT_TRUE(name.starts_with("lumenvale-print-Order-12-A-for-table-4--xxx")) << name;
  EXPECT_TRUE(name.ends_with("-" + sha256_hex(one).substr(0, 16) + "-80mm.html")) << name;
  EXPECT_NE(print_preview_file_name(two, 80), name);
}

// The names are written in the user's real temporary folder: a 230-character job name, which used
// to fail every print with "File name too long", and longer ones too.
TEST(PrintPreviewFileName, LongNamesAreWrittenOnTheRealFileSystem) {
  platform::Platform& system = platform::system_platform();
  for (const std::size_t length : {229U, 230U, 300U, 4000U}) {
    const auto file = print_preview_path(system, std::string(length, 'J'), 58);
    ASSERT_TRUE(file) << file.error().text;
    ASSERT_TRUE(system.write_file(*file, "<p>x</p>")) << length;
    EXPECT_TRUE(fs::is_regular_file(*file)) << length;
    fs::remove(*file);
  }
}

// On Windows the whole path stays within 259 characters, for the shell's programs.
TEST(PrintPreviewPath, OnWindowsTheWholePathFitsMaxPath) {
  testing::FakePlatform windows;
  windows.os_kind = platform::Os::windows;
  for (const std::size_t folder_length : {3U, 40U, 150U}) {
    windows.temp = fs::path(std::string(folder_length, 'T'));
    const auto path = print_preview_path(windows, std::string(300, 'J'), 80);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->native().size(), 259U) << folder_length;
    // A short name is left as it is.
    EXPECT_EQ(print_preview_path(windows, "Order 7", 80)->filename(), "lumenvale-print-Order-7-80mm.html");
  }
  testing::FakePlatform posix;
  posix.temp = fs::path("/tmp/" + std::string(200, 'T'));
  EXPECT_EQ(print_preview_path(posix, std::string(300, 'J'), 80)->filename().native().size(), 255U);
}

// Preview files not written for a day go at start; fresh ones and every other file stay.
TEST(PrunePrintPreviews, RemovesOnlyPreviewFilesOlderThanADay) {
  const fs::path folder = fs::temp_directory_path() / ("lv-preview-" + std::to_string(std::random_device()()));
  ASSERT_TRUE(fs::create_directory(folder));
  const auto now = std::chrono::system_clock::now();
  struct File {
    std::string name;
    std::chrono::system_clock::duration age;
    bool stays;
  };
  const File files[] = {{"lumenvale-print-Order-7-80mm.html", 25h, false},
                        {"lumenvale-print--58mm.html", 24h + 1s, false},
                        {"lumenvale-print-Order-8-80mm.html", 23h, true},
                        {"lumenvale-print-Order-9-80mm.html", 0s, true},
                        {"notes.html", 48h, true},
                        {"lumenvale-print-Order-7-80mm.html.tmp", 48h, true}};
  for (const File& f : files) {
    std::ofstream(folder / f.name) << "<p>x</p>";
    ASSERT_TRUE(platform::set_modified_below(folder, f.name, now - f.age)) << f.name;
  }
  // A folder of that name is no preview file, however old (Wine sets no folder's time).
  fs::create_directory(folder / "lumenvale-print-folder-80mm.html");
#ifndef _WIN32
  fs::last_write_time(folder / "lumenvale-print-folder-80mm.html", fs::file_time_type::clock::now() - 48h);
#endif

  testing::FakePlatform fake;
  fake.temp = folder;
  EXPECT_EQ(prune_print_previews(fake, now), 2U);
  for (const File& f : files) EXPECT_EQ(fs::exists(folder / f.name), f.stays) << f.name;
  EXPECT_TRUE(fs::is_directory(folder / "lumenvale-print-folder-80mm.html"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace lv::printing
