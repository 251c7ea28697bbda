#include "webview/plugins/store/store_name.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "base/json_input.hpp"
#include "platform/files.hpp"
#include "platform/platform.hpp"

namespace lv::webview::store {

namespace {

// Windows opens these devices in any folder, whatever extension follows the name.
bool names_a_device(std::string_view part) {
  static constexpr std::array<std::string_view, 22> devices = {
      "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
      "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  const std::string base = text::ascii_lower(part.substr(0, part.find('.')));
  return std::find(devices.begin(), devices.end(), base) != devices.end();
}

bool ordinary_component(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  // Room for the temporary file's suffix, so every name that loads can be saved too.
  if (part.size() > max_store_name_part) return false;
  // Windows drops a trailing dot or space, so "a." would be the file "a".
  if (part.back() == '.' || part.back() == ' ') return false;
  const bool odd_character = std::any_of(part.begin(), part.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>\"|?*").find(c) != std::string_view::npos;
  });
  return !odd_character && !names_a_device(part);
}

}  // namespace

Result<std::filesystem::path> store_path(std::string_view name) {
  const auto refuse = [&] { return fail("invalid store path `" + quote_prefix(name) + "`"); };
  if (name.empty() || name.front() == '/' || name.front() == '\\') return refuse();
  if (name.find(':') != std::string_view::npos) return refuse();
  std::filesystem::path file;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (!ordinary_component(part)) return refuse();
    file /= platform::text_path(part);
    start = end + 1;
  }
  return file;
}

}  // namespace lv::webview::store
