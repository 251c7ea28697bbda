// Our command-line joining against the system's own splitter.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/win32/utf16.hpp"
#include "platform/windows_command_line.hpp"

namespace lv::platform {
namespace {

using Args = std::vector<std::string>;

// What CommandLineToArgvW makes of the line, the program's own word left out.
Args split_by_windows(const std::string& line) {
  int count = 0;
  // The call returns one block holding both the pointers and the strings, so the words must be
  // copied out before the single LocalFree below.
  wchar_t** words = ::CommandLineToArgvW(win32::to_utf16(line).c_str(), &count);
  Args args;
  if (words == nullptr) return args;
  // Starts at 1 because word 0 is the "powershell" that expect_round_trip puts in front.
  for (int i = 1; i < count; ++i) args.push_back(win32::to_utf8_lossy(words[i]));
  ::LocalFree(words);
  return args;
}

void expect_round_trip(const Args& args) {
  const auto line = windows_command_line("powershell", args);
  // Guards the dereference below. A failed assertion returns from this helper only, not from the
  // calling test.
  ASSERT_TRUE(line) << line.error().text;
  EXPECT_EQ(split_by_windows(*line), args) << *line;
}

TEST(CommandLineRoundTrip, HostileArgumentsComeBackExactly) {
  expect_round_trip({""});
  expect_round_trip({"", "", ""});
  expect_round_trip({" ", "\t", " \t "});
  expect_round_trip({"\"", "\"\"", "\" \"", "a\"b c\"d"});
  expect_round_trip({"\\", "\\\\", "dir\\", "a dir\\", "a dir\\\\", "C:\\Temp\\"});
  expect_round_trip({"\\\"", "\\\\\"", "x \\\" y", "end\\ \\"});
  expect_round_trip({"O'Neil Laser", "\u2018Kitchen\u2019 \u201CBar\u201D", "K\u00FCche \u20AC", "\U0001F600 x"});
  expect_round_trip({"a&b|c>d<e^f%PATH%!x!", "$(calc); `id`", "-Command", "/C"});
  // The splitter halves backslashes before a quote, so the first 2000 have to become 4001 on the
  // line: 4000 for themselves and one to escape the quote.
  expect_round_trip({"line\nbreak", "cr\rlf", std::string(2000, '\\') + "\"" + std::string(2000, '\\')});
  expect_round_trip({"-NoProfile", "-Command",
                     "$p.FileName = 'C:\\Users\\Ana\\AppData\\Local\\Temp\\lumenvale-print-x-80mm.html'; "
                     "$p.Arguments = '\"' + 'O''Neil' + '\"'"});
}

TEST(CommandLineRoundTrip, RandomArgumentListsComeBackExactly) {
  // Pieces chosen for the quoting rules: blanks, quotes, backslashes, and text around them.
  const std::vector<std::string> pieces{" ", "\t", "\"", "\\", "a", "Z", "'", "\u00E9", "\u20AC", "\U0001F600", "\n", "&"};
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(20261216);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 8);
  std::uniform_int_distribution<int> count(0, 5);
  // Each round has 0 to 5 arguments of 0 to 8 pieces, so empty lists and empty arguments turn up
  // too.
  for (int round = 0; round < 3000; ++round) {
    Args args(static_cast<std::size_t>(count(random)));
    for (std::string& arg : args)
      for (int i = length(random); i > 0; --i) arg += pieces[piece(random)];
    expect_round_trip(args);
    // Also sees assertions that failed inside the helper; stopping here keeps one broken rule from
    // filling the log with later rounds.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace lv::platform
