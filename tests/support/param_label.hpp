#pragma once
// Short ASCII names for test cases whose values are awkward text (quotes, control characters,
// thousands of bytes), so the listed test names stay readable.
#include <ostream>
#include <string>
#include <string_view>

namespace lv::testing {

// Letters and digits as they are, every other byte as _XX; cut at 40 bytes of input, with the
// full length appended when cut.
inline std::string param_label(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text.substr(0, 40)) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) {
      out.push_back(c);
    } else {
      out += {'_', hex[b >> 4U], hex[b & 0xFU]};
    }
  }
  if (text.size() > 40) out += "_len" + std::to_string(text.size());
  return out.empty() ? "empty" : out;
}

// A text case shown in test names by its label.
struct TextCase {
  std::string value;
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << param_label(c.value); }
};

}  // namespace lv::testing
