#pragma once
// The log written to a folder of the test's own (made by the log when it opens), read back, and let
// go of and removed when the test ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.hpp"

namespace lv::testing {

class ScopedLog {
 public:
  static constexpr std::string_view file_name = "app.log";

  explicit ScopedLog(std::string_view name)
      : root_(std::filesystem::temp_directory_path() /
              ("lv-" + std::string(name) + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))) {
    std::filesystem::remove_all(root_);
    log::open(folder(), file_name);
  }
  ScopedLog(const ScopedLog&) = delete;
  ScopedLog& operator=(const ScopedLog&) = delete;
  ~ScopedLog() {
    // The log lets go of its file before the folder is removed (Windows removes no open file): a
    // log below a file, not a folder, cannot be opened.
    std::ofstream(root_ / "file") << "not a folder";
    log::open(root_ / "file" / "logs", file_name);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // The folder that holds the log's files.
  std::filesystem::path folder() const { return root_ / "logs"; }
  // The newest lines, oldest first.
  std::vector<std::string> lines(std::size_t count = 100) const { return log::last_lines(folder(), file_name, count); }

 private:
  std::filesystem::path root_;
};

}  // namespace lv::testing
