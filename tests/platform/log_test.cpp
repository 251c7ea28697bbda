// The log file: lines with their time, rotation that keeps the folder within a few MiB, the newest
// lines read back, and addresses written without their queries.
#include "platform/log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/scoped_log.hpp"

namespace lv::log {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LogFile : public ::testing::Test {
 protected:
  const testing::ScopedLog log_{std::string("log-test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  const fs::path folder = log_.folder();  // made by the log as it opened
};

TEST_F(LogFile, EachLineHasItsUtcTimeAndNoLineBreaksOfItsOwn) {
  write("start Lumenvale 0.1.1 on linux");
  write("one\ntwo\r\nthree");
  const std::string text = read(folder / "app.log");
  const std::regex lines(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z start Lumenvale 0\.1\.1 on linux\n)"
                         R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z one two  three\n)");
  EXPECT_TRUE(std::regex_match(text, lines)) << text;
}

TEST_F(LogFile, RotatesSoThatTheFolderStaysWithinItsLimit) {
  const std::string filler(1000, 'x');
  const int count = 6000;  // about 6 MiB written
  for (int i = 0; i < count; ++i) write("line " + std::to_string(i) + " " + filler);
  std::uintmax_t total = 0;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_LE(entry.file_size(), file_limit) << entry.path();
    total += entry.file_size();
    ++files;
  }
  EXPECT_EQ(files, 1 + kept_files);
  EXPECT_LE(total, (1 + kept_files) * file_limit);
  EXPECT_TRUE(fs::exists(folder / "app.log.3"));
  EXPECT_FALSE(fs::exists(folder / "app.log.4"));

  // The newest lines, oldest first, across the file and the one before it.
  const auto last = last_lines(folder, "app.log", 1500);
  ASSERT_EQ(last.size(), 1500U);
  EXPECT_NE(last.back().find(" line " + std::to_string(count - 1) + " "), std::string::npos);
  EXPECT_NE(last.front().find(" line " + std::to_string(count - 1500) + " "), std::string::npos);
}

// The size is counted from what the file held when opened: a file the last run left nearly full
// moves aside at the first line that would pass the limit.
TEST_F(LogFile, AFileLeftNearlyFullByTheLastRunMovesAsideAtTheFirstLineThatWouldPassTheLimit) {
  const fs::path file = folder / "app.log";
  std::ofstream(file, std::ios::binary) << std::string(file_limit - 20, 'x');
  open(folder, "app.log");
  write("started again");
  EXPECT_EQ(fs::file_size(folder / "app.log.1"), file_limit - 20);
  const std::string text = read(file);
  EXPECT_TRUE(text.ends_with(" started again\n") && text.size() < 60) << text;
}

TEST(LogWithoutFile, LinesBeforeOpeningOrInAFolderThatCannotBeMadeAreDropped) {
  const fs::path blocker = fs::temp_directory_path() / "lv-log-test-blocker";
  std::ofstream(blocker) << "a file, not a folder";
  open(blocker / "logs", "app.log");
  write("nowhere to go");  // must not throw or crash
  EXPECT_TRUE(last_lines(blocker / "logs", "app.log", 10).empty());
  fs::remove(blocker);
}

struct QueryCase {
  std::string_view text;
  std::string_view logged;
};

class WithoutQueries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(WithoutQueries, KeepsTheAddressButNotItsQueryOrFragment) {
  EXPECT_EQ(without_queries(GetParam().text), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutQueries,
    ::testing::Values(
        QueryCase{"url https://shop.example/logo.png?token=secret", "url https://shop.example/logo.png?..."},
        QueryCase{"request or response body error for url (http://127.0.0.1:8080/x?customer=Ann#f)",
                  "request or response body error for url (http://127.0.0.1:8080/x?...)"},
        QueryCase{"https://a.example/#frag and https://b.example/p?q then end",
                  "https://a.example/?... and https://b.example/p?... then end"},
        QueryCase{"no address? here", "no address? here"}, QueryCase{"lumenvale://localhost/index.html", "lumenvale://localhost/index.html"},
        QueryCase{"", ""}));

}  // namespace
}  // namespace lv::log
