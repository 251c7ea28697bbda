// Windows command lines: a program and arguments cut from the input are joined, split back by
// CommandLineToArgvW's rules (written out below) and must come back exactly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "platform/windows_command_line.hpp"

namespace {

using Args = std::vector<std::string>;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// How CommandLineToArgvW splits a command line. The program name runs to the next double quote when
// it starts with one, else to the first blank, and takes backslashes literally. After it, blanks
// outside quotes separate arguments; 2n backslashes before a double quote give n backslashes and
// the quote opens or closes quoting; 2n+1 give n backslashes and a literal quote; other
// backslashes are literal; inside quotes, two double quotes give one literal quote and quoting
// goes on.
Args split_like_windows(std::string_view line) {
  Args out(1);
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    for (i = 1; i < line.size() && line[i] != '"'; ++i) out[0].push_back(line[i]);
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && !is_blank(line[i]); ++i) out[0].push_back(line[i]);
  }
  for (;;) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) return out;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !is_blank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t backslashes = 0;
        for (; i < line.size() && line[i] == '\\'; ++i) ++backslashes;
        if (i < line.size() && line[i] == '"') {
          arg.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(backslashes, '\\');
        }
      } else if (line[i] == '"') {
        ++i;
        if (quoted && i < line.size() && line[i] == '"') {
          arg.push_back('"');
          ++i;
        } else {
          quoted = !quoted;
        }
      } else {
        arg.push_back(line[i++]);
      }
    }
    out.push_back(std::move(arg));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // NUL bytes separate the program and the arguments, which therefore hold none.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Args words;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    words.emplace_back(input.substr(start, end - start));
    if (end == input.size()) break;
    start = end + 1;
  }

  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string quoted = lv::platform::quote_windows_argument(words[i]);
    LV_FUZZ_CHECK(split_like_windows("p " + quoted) == (Args{"p", words[i]}));
  }

  const std::string& program = words[0];
  const Args arguments(words.begin() + 1, words.end());
  const auto line = lv::platform::windows_command_line(program, arguments);
  LV_FUZZ_CHECK(line.has_value() == (program.find('"') == std::string::npos));
  if (line) LV_FUZZ_CHECK(split_like_windows(*line) == words);

  // A NUL in any word is refused, never cut short.
  Args with_nul = arguments;
  with_nul.emplace_back(std::string("a\0b", 3));
  LV_FUZZ_CHECK(!lv::platform::windows_command_line(program, with_nul));
  return 0;
}
