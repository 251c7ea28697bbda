#include "platform/windows_command_line.hpp"

#include "base/text.hpp"

namespace lv::platform {

std::string quote_windows_argument(std::string_view argument) {
  const bool enclose = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
  std::string out;
  out.reserve(argument.size() + 2);
  if (enclose) out.push_back('"');
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // The run of backslashes before a quote is doubled, then one more escapes the quote.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  // Trailing backslashes stand before the closing quote when there is one.
  out.append(enclose ? backslashes * 2 : backslashes, '\\');
  if (enclose) out.push_back('"');
  return out;
}

Result<std::string> windows_command_line(std::string_view program, std::span<const std::string> arguments) {
  if (auto clean = text::refuse_nul_bytes(program, arguments); !clean) return std::unexpected(std::move(clean.error()));
  if (program.find('"') != std::string_view::npos) return fail("a program name cannot hold a double quote");

  // The first word ends at the first blank unless quoted, and backslashes in it are literal.
  const bool enclose = program.empty() || program.find_first_of(" \t") != std::string_view::npos;
  std::string line;
  if (enclose) line.push_back('"');
  line.append(program);
  if (enclose) line.push_back('"');
  for (const std::string& argument : arguments) {
    line.push_back(' ');
    line += quote_windows_argument(argument);
  }
  return line;
}

}  // namespace lv::platform
