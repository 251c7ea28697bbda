/*
 * Checks the line built by windows_command_line in two ways: against exact expected text, and by
 * splitting it again with a small reference splitter. The split must give back the program
 * followed by the unchanged arguments, so a quoting error shows up as an altered, merged or
 * missing word. The last test covers input that must be refused with an error.
 */
#include "platform/windows_command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/param_label.hpp"

namespace lv::platform {
namespace {

using Args = std::vector<std::string>;

// CommandLineToArgvW's documented rules, as a reference to check against. The first word is the
// program: up to the next double quote when it starts with one, else up to a blank. After it, blanks
// outside quotes separate arguments; 2n backslashes before a double quote give n backslashes and
// the quote opens or closes quoting; 2n+1 backslashes before it give n backslashes and a literal
// quote; backslashes anywhere else are literal.
Args split_like_windows(std::string_view line) {
  Args out;
  std::size_t i = 0;
  std::string program;
  // Backslashes mean nothing special in the program word: a quoted program ends at the next quote,
  // even right after a backslash.
  if (!line.empty() && line[0] == '"') {
    const std::size_t close = line.find('"', 1);
    // With no closing quote, close is npos and close - 1 still exceeds the line's length, so
    // substr takes all the rest.
    program = std::string(line.substr(1, close - 1));
    i = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') program.push_back(line[i++]);
  }
  out.push_back(program);
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      // For a\\\"b the run is 3: 3 / 2 = 1 backslash is kept and, 3 being odd, the quote is
      // literal.
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg.push_back('"');
        } else {
          // The quote itself adds no character, so "" toggles twice and leaves an empty argument,
          // which is still pushed.
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg.push_back(line[i++]);
      }
    }
    out.push_back(arg);
  }
  return out;
}

struct LineCase {
  std::string program;
  Args args;
  std::string line;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << testing::param_label(c.line); }
};

class WindowsCommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(WindowsCommandLine, IsJoinedByTheStandardQuotingRulesAndSplitsBack) {
  const auto line = windows_command_line(GetParam().program, GetParam().args);
  ASSERT_TRUE(line) << line.error().text;
  EXPECT_EQ(*line, GetParam().line);
  Args expected{GetParam().program};
  expected.insert(expected.end(), GetParam().args.begin(), GetParam().args.end());
  EXPECT_EQ(split_like_windows(*line), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsCommandLine,
    ::testing::Values(
        LineCase{"cmd", {"/C", "start", "", "C:\\T\\a b.html"}, R"(cmd /C start "" "C:\T\a b.html")"},
        LineCase{"cmd", {"/C", "start", "", "C:\\T\\ab.html"}, R"(cmd /C start "" C:\T\ab.html)"},
        LineCase{"powershell", {"-Command", "$p.Arguments = '\"' + 'X' + '\"'"},
                 R"(powershell -Command "$p.Arguments = '\"' + 'X' + '\"'")"},
        LineCase{"p", {"a\"b"}, R"(p a\"b)"},
        LineCase{"p", {"a\\\"b"}, R"(p a\\\"b)"},
        LineCase{"p", {"a\\\\b"}, R"(p a\\b)"},
        LineCase{"p", {"dir\\"}, R"(p dir\)"},
        LineCase{"p", {"a dir\\"}, R"(p "a dir\\")"},
        LineCase{"p", {"a dir\\\\"}, R"(p "a dir\\\\")"},
        LineCase{"p", {"tab\there"}, "p \"tab\there\""},
        LineCase{"p", {"\""}, R"(p \")"},
        LineCase{"p", {"\" \""}, R"(p "\" \"")"},
        LineCase{"p", {"", ""}, R"(p "" "")"},
        LineCase{"C:\\Program Files\\x.exe", {"a"}, R"("C:\Program Files\x.exe" a)"},
        LineCase{"p", {}, "p"}));

TEST(WindowsCommandLine, HostileArgumentsComeBackExactly) {
  // The 3000 backslashes before a quote need 2 * 3000 + 1 = 6001 in the line to come back as 3000
  // and a literal quote.
  const Args hostile{"\\\\server\\share\\", "\\\"\\\\\"", "x\"; calc; \"", "a&b|c>d^e%PATH%!x!", "\"\"\"", "\\", " ",
                     "\u2018quoted\u2019 \u201Cdouble\u201D", std::string(3000, '\\') + "\"", "end\\ \\"};
  const auto line = windows_command_line("powershell", hostile);
  ASSERT_TRUE(line);
  Args expected{"powershell"};
  expected.insert(expected.end(), hostile.begin(), hostile.end());
  EXPECT_EQ(split_like_windows(*line), expected);
}

TEST(WindowsCommandLine, RefusesWhatNoCommandLineCanCarry) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL inside the string; a plain literal would be cut to "a" and pass as
  // valid.
  const auto nul_arg = windows_command_line("cmd", Args{"a\0b"s});
  ASSERT_FALSE(nul_arg);
  EXPECT_EQ(nul_arg.error().text, "nul byte found in provided data");
  const auto nul_program = windows_command_line("cm\0d"s, Args{});
  ASSERT_FALSE(nul_program);
  EXPECT_EQ(nul_program.error().text, "nul byte found in provided data");
  // A quoted program has no escape for a quote inside it, unlike an argument, which can use \".
  EXPECT_FALSE(windows_command_line("a\"b", Args{}));
}

}  // namespace
}  // namespace lv::platform
