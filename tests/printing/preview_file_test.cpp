// The print preview file on the real platform, attacked as another local user would: the tests run
// as root and plant files as `nobody` in the shared temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>

#include "printing/print_html.hpp"
#include "support/scoped_env.hpp"

namespace lv::printing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PreviewFile : public ::testing::Test {
 protected:
  testing::TempFolder bin{"lv-bin"};
  testing::TempFolder tmp{"lv-tmp"};
  testing::ScopedEnv path_env{"PATH", bin.path().string() + ":/usr/bin:/bin"};
  testing::ScopedEnv tmpdir_env{"TMPDIR", tmp.path().string()};
  const fs::path own = tmp.path() / ("lumenvale-" + std::to_string(::geteuid()));
  const fs::path file = own / "lumenvale-print-Order-7-58mm.html";

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "planting files as another user needs root";
    // A shared temporary folder, like /tmp: everyone may create entries, only owners remove them.
    ::chmod(tmp.path().c_str(), 01777);
    // lp records that it was started; no job must ever reach it here.
    std::ofstream(bin.path() / "lp") << "#!/bin/sh\ntouch '" << (bin.path() / "lp-ran").string() << "'\n";
    fs::permissions(bin.path() / "lp", fs::perms::owner_all);
  }

  // Runs a shell command as nobody.
  static void as_nobody(const std::string& command) {
    const std::string line = "setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c '" + command + "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }

  // One print job, answered within a few seconds, or the test fails (and a reader is offered to
  // a FIFO that holds it, so the test itself ends).
  PrintHtmlResponse print() {
    auto reply = std::async(std::launch::async, [] {
      return print_html({.printer_id = "Office", .html = "<p>till</p>", .text = {}, .width_mm = 58, .job_name = "Order 7"},
                        platform::system_platform());
    });
    if (reply.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "the print job did not answer";
      ::close(::open(file.c_str(), O_RDONLY | O_NONBLOCK));
    }
    return reply.get();
  }

  bool lp_ran() const { return fs::exists(bin.path() / "lp-ran"); }

  // What was planted is still there as it was.
  void expect_untouched(const std::string& plant) const {
    const fs::file_type type = fs::symlink_status(file).type();
    if (plant.starts_with("printf")) {
      EXPECT_EQ(type, fs::file_type::regular);
      EXPECT_EQ(read(file), "planted");
    } else {
      EXPECT_EQ(type, plant.starts_with("mkfifo") ? fs::file_type::fifo : fs::file_type::symlink);
    }
  }
};

TEST_F(PreviewFile, IsWrittenInAFolderPrivateToTheUser) {
  const auto reply = print();
  EXPECT_TRUE(reply.ok) << reply.error_message.value_or("");
  EXPECT_EQ(read(file), "<p>till</p>");
  struct stat info {};
  ASSERT_EQ(::lstat(own.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700U);
  ASSERT_EQ(::lstat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600U);
}

// Someone else made the folder first, with a file or a FIFO waiting under the job's name.
TEST_F(PreviewFile, AFolderTakenByAnotherUserIsRefusedAtOnce) {
  const std::string name = file.filename().string();
  for (const std::string& plant : {"printf planted > " + name + " && chmod 666 " + name, "mkfifo -m 666 " + name}) {
    fs::remove_all(own);
    const std::string command = "mkdir -m 777 " + own.string() + " && cd " + own.string() + " && " + plant;
    as_nobody(command);
    const auto reply = print();
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error_message, "Could not create print preview: " + own.string() + " belongs to another user");
    expect_untouched(plant);
    EXPECT_FALSE(lp_ran());
  }
}

// A file left in the user's own folder by someone else, a FIFO, a link: never written, never waited on.
TEST_F(PreviewFile, ANameTakenInTheOwnFolderIsRefusedAtOnceAndLeftAsItIs) {
  const fs::path staging = tmp.path() / "staging";
  struct Case {
    std::string plant;  // run as nobody in the staging folder, making the entry "F"
    std::string error;
  };
  for (const Case& c : {Case{"printf planted > F && chmod 666 F", file.string() + " belongs to another user"},
                        Case{"mkfifo -m 666 F", "No such device or address (os error 6)"},
                        Case{"ln -s /etc/passwd F", "Too many levels of symbolic links (os error 40)"}}) {
    SCOPED_TRACE(c.plant);
    fs::remove_all(own);
    fs::remove_all(staging);
    fs::create_directory(staging);
    fs::permissions(staging, fs::perms::all);
    as_nobody("cd " + staging.string() + " && " + c.plant);
    ASSERT_TRUE(platform::system_platform().temp_dir());  // the user's own folder, as a job before made it
    fs::rename(staging / "F", file);
    const auto reply = print();
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error_message, "Could not create print preview: " + c.error);
    expect_untouched(c.plant);
    EXPECT_FALSE(lp_ran());
  }
}

// With a reader on the other end, a FIFO opens; it is refused all the same, before anything is written.
TEST_F(PreviewFile, AFifoWithAReaderIsRefusedToo) {
  ASSERT_TRUE(platform::system_platform().temp_dir());
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  const int reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto reply = print();
  EXPECT_EQ(reply.error_message, "Could not create print preview: " + file.string() + " is not a regular file");
  char byte = 0;
  EXPECT_EQ(::read(reader, &byte, 1), 0);  // nothing was written, and the writer is gone
  ::close(reader);
  EXPECT_FALSE(lp_ran());
}

TEST_F(PreviewFile, AnOwnFolderThatOthersCanEnterIsRefused) {
  ASSERT_TRUE(platform::system_platform().temp_dir());
  ::chmod(own.c_str(), 0777);
  EXPECT_EQ(print().error_message, "Could not create print preview: " + own.string() + " is open to other users");
  ::chmod(own.c_str(), 0700);
  fs::remove_all(own);
  ASSERT_EQ(::symlink(bin.path().c_str(), own.c_str()), 0);
  EXPECT_EQ(print().error_message, "Could not create print preview: " + own.string() + " is not a folder");
  EXPECT_FALSE(lp_ran());
}

}  // namespace
}  // namespace lv::printing
