#include "webview/plugins/store/store_name.hpp"

#include "platform/platform.hpp"

namespace lv::webview::store {

Result<std::filesystem::path> store_file(const std::filesystem::path& folder, std::string_view name) {
  const auto refuse = [&] { return fail("invalid store path `" + std::string(name) + "`"); };
  if (name.empty() || name.front() == '/' || name.front() == '\\') return refuse();
  if (name.find('\0') != std::string_view::npos || name.find(':') != std::string_view::npos) return refuse();
  std::filesystem::path file = folder;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return refuse();
    file /= platform::text_path(part);
    start = end + 1;
  }
  return file;
}

}  // namespace lv::webview::store
