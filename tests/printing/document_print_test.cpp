// The document routes on the real platform: fake lp and xdg-open programs placed first on PATH
// record the arguments they were started with and exit with the code the test chose.
#include "printing/document_print.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "printing/print_html.hpp"
#include "support/param_label.hpp"
#include "support/scoped_env.hpp"

namespace lv::printing {
namespace {

using Args = std::vector<std::string>;

class ShellRoutes : public ::testing::Test {
 protected:
  testing::TempFolder bin{"lv-bin"};
  testing::TempFolder tmp{"lv-tmp"};
  // Only the fakes can be found: a real lp or xdg-open must never run here.
  testing::ScopedEnv path_env{"PATH", bin.path().string()};
  testing::ScopedEnv tmpdir_env{"TMPDIR", tmp.path().string()};
  platform::Platform& platform = platform::system_platform();

  // A program that writes each argument followed by a NUL to <bin>/<name>.args, then exits.
  void install(const std::string& name, int exit_code) {
    const auto script = bin.path() / name;
    std::ofstream(script) << "#!/bin/sh\n"
                          << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << record(name).string() << "'\n"
                          << "exit " << exit_code << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }

  std::filesystem::path record(const std::string& name) const { return bin.path() / (name + ".args"); }

  std::optional<Args> recorded(const std::string& name) const {
    std::ifstream in(record(name), std::ios::binary);
    if (!in) return std::nullopt;
    Args args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
  }

  PrintHtmlResponse print(const std::string& printer, const std::string& job = "Order 7") {
    return print_html({.printer_id = printer, .html = "<p>x</p>", .text = "Hello", .width_mm = 58, .job_name = job},
                      platform);
  }

  std::string preview_file(const std::string& job_part = "Order-7") const {
    return (tmp.path() / ("lumenvale-" + std::to_string(::geteuid())) / ("lumenvale-print-" + job_part + "-58mm.html"))
        .string();
  }
};

TEST_F(ShellRoutes, PreviewOpensTheWrittenFileWithXdgOpen) {
  install("xdg-open", 0);
  const auto reply = print("preview-pdf");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.native_job_id, "preview:preview-pdf");
  EXPECT_EQ(recorded("xdg-open"), (Args{preview_file()}));
  std::ifstream file(preview_file());
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "<p>x</p>");
}

TEST_F(ShellRoutes, OrdinaryAndDocumentPrintersPrintThroughLp) {
  install("lp", 0);
  for (const std::string printer : {"Office Laser", "Microsoft Print to PDF"}) {
    const auto reply = print(printer);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.native_job_id, "lp:" + printer);
    EXPECT_EQ(recorded("lp"), (Args{"-d", printer, "--", preview_file()}));
  }
}

// A relative TMPDIR never turns the file into an option: it is ignored, and the programs get an
// absolute path in the system's temporary folder (after "--" where the program takes it).
TEST_F(ShellRoutes, ARelativeTemporaryFolderIsNeverHandedOn) {
  install("lp", 0);
  install("xdg-open", 0);
  const testing::ScopedEnv relative("TMPDIR", "-oraw");
  const std::string file = "/tmp/lumenvale-" + std::to_string(::geteuid()) + "/lumenvale-print-Order-7-58mm.html";
  EXPECT_TRUE(print("Office").ok);
  EXPECT_EQ(recorded("lp"), (Args{"-d", "Office", "--", file}));
  EXPECT_TRUE(print("preview-pdf").ok);
  EXPECT_EQ(recorded("xdg-open"), (Args{file}));
  EXPECT_FALSE(std::filesystem::exists("-oraw"));
  std::filesystem::remove(file);
}

TEST_F(ShellRoutes, NonZeroExitIsReportedWithItsCode) {
  install("lp", 1);
  install("xdg-open", 1);
  for (const std::string printer : {"Office", "My PDF", "preview-pdf"}) {
    const auto reply = print(printer);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error_message, "Print command exited with status exit code: 1");
    EXPECT_EQ(reply.native_job_id, std::nullopt);
  }
}

TEST_F(ShellRoutes, MissingProgramIsAHandoffFailure) {
  // The message names the program, so the technician knows what to install.
  for (const auto& [printer, program] : {std::pair{"Office", "lp"}, std::pair{"preview-pdf", "xdg-open"}})
    EXPECT_EQ(print(printer).error_message, std::string("Print handoff failed: program not found: ") + program);
}

TEST_F(ShellRoutes, NulInThePrinterNameLaunchesNothing) {
  using namespace std::string_literals;
  install("lp", 0);
  EXPECT_EQ(print("Office\0Laser"s).error_message, "Print handoff failed: nul byte found in provided data");
  EXPECT_FALSE(recorded("lp"));
}

// A job name too long for a file name once failed every print ("File name too long"): the preview
// file's name is shortened, and the job prints.
TEST_F(ShellRoutes, JobNameTooLongForAFileNamePrintsUnderAShortenedName) {
  install("lp", 0);
  const std::string job(300, 'j');
  const auto reply = print("Office", job);
  EXPECT_TRUE(reply.ok) << reply.error_message.value_or("");
  const auto args = recorded("lp");
  ASSERT_TRUE(args);
  ASSERT_EQ(args->size(), 4U);
  const std::filesystem::path file = (*args)[3];
  EXPECT_EQ(file.filename(), print_preview_file_name(job, 58));
  EXPECT_EQ(file.filename().native().size(), 255U);
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  std::filesystem::remove(file);
}

class HostilePrinterName : public ShellRoutes, public ::testing::WithParamInterface<testing::TextCase> {};

// The name is one argument of lp, byte for byte; nothing in it is run.
TEST_P(HostilePrinterName, ReachesLpAsOneArgument) {
  install("lp", 0);
  std::string name = GetParam().value;
  for (std::size_t at = name.find("BIN"); at != std::string::npos; at = name.find("BIN", at))
    name.replace(at, 3, bin.path().string());
  const auto reply = print(name);
  EXPECT_TRUE(reply.ok);
  const auto args = recorded("lp");
  ASSERT_TRUE(args);
  ASSERT_EQ(args->size(), 4U);
  EXPECT_EQ((*args)[1], name);
  EXPECT_FALSE(std::filesystem::exists(bin.path() / "pwned"));
}

INSTANTIATE_TEST_SUITE_P(Names, HostilePrinterName,
                         ::testing::Values(testing::TextCase{"O'Neil \"Laser\""}, testing::TextCase{"$(touch BIN/pwned)"},
                                           testing::TextCase{"`touch BIN/pwned`"}, testing::TextCase{"x; touch BIN/pwned"},
                                           testing::TextCase{"x | touch BIN/pwned &"},
                                           testing::TextCase{"\u2018Office\u2019 \u201CA\u201D"}, testing::TextCase{"-x"},
                                           testing::TextCase{std::string(10000, 'L') + "$(touch BIN/pwned)"}));

struct UnwritableCase {
  std::string name;
  bool missing_folder;  // else TMPDIR names a regular file
  std::string error;
  friend void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }
};

class UnwritableTempFolder : public ShellRoutes, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableTempFolder, EveryRouteFailsBeforeLaunchingAnything) {
  install("lp", 0);
  install("xdg-open", 0);
  const auto target = tmp.path() / "not-a-folder";
  if (!GetParam().missing_folder) std::ofstream(target) << "x";
  testing::ScopedEnv tmpdir{"TMPDIR", target.string()};
  for (const std::string printer : {"preview-pdf", "Kitchen Receipt", "Microsoft Print to PDF", "Office"}) {
    const auto reply = print(printer);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error_message, "Could not create print preview: " + GetParam().error) << printer;
  }
  EXPECT_FALSE(recorded("lp"));
  EXPECT_FALSE(recorded("xdg-open"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableTempFolder,
                         ::testing::Values(UnwritableCase{"RegularFile", false, "Not a directory (os error 20)"},
                                           UnwritableCase{"MissingFolder", true, "No such file or directory (os error 2)"}));

}  // namespace
}  // namespace lv::printing
