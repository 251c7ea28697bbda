/*
 * Decides whether a page's call may run: the origin is tested first, application commands then
 * pass, and plugin operations must also be in the table and come from a matching window.
 */
#include "webview/permissions.hpp"

#include "base/json_input.hpp"

namespace lv::webview {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matching with one back-tracking point: the last '*' seen.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // Lets the last '*' take one more character and tries again: "a*c" on "abcc" stops at the
      // first c, then comes back here and matches the second.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Result<void> check_call(const PermissionTable& table, const PageOrigins& origins, std::string_view command,
                        const Caller& caller) {
  const auto refuse = [&] { return fail(quote_prefix(command) + " not allowed"); };
  // Without the test for empty, a page with no origin would equal an unset development server.
  const bool from_dev_server = !origins.dev_server.empty() && caller.origin == origins.dev_server;
  if (caller.origin != origins.app && !from_dev_server) return refuse();
  if (!command.starts_with(plugin_prefix)) return {};
  if (!table.operations.contains(command)) return refuse();
  if (!glob_match(table.window_pattern, caller.window_label)) return refuse();
  return {};
}

}  // namespace lv::webview
