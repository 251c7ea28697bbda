/*
 * Splits addresses by plain text search, without decoding or validating them.
 */
#include "webview/origin.hpp"

#include "base/text.hpp"

namespace lv::webview {

std::string origin_of(std::string_view uri) {
  const std::size_t colon = uri.find("://");
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::size_t authority_start = colon + 3;
  const std::size_t authority_end = uri.find_first_of("/?#", authority_start);
  // With no path, authority_end is npos and substr() stops at the end of the text.
  std::string_view authority = uri.substr(authority_start, authority_end - authority_start);
  // User information never belongs to the origin.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return {};
  return text::ascii_lower(uri.substr(0, colon)) + "://" + text::ascii_lower(authority);
}

std::string path_of(std::string_view uri) {
  const std::size_t colon = uri.find("://");
  const std::size_t start = colon == std::string_view::npos ? 0 : uri.find_first_of("/?#", colon + 3);
  if (start == std::string_view::npos || uri[start] != '/') return "/";
  return std::string(uri.substr(start, uri.find_first_of("?#", start) - start));
}

}  // namespace lv::webview
