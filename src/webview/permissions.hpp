#pragma once
// Which plugin operations pages may call, and the check made before every call from a page.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lv::webview {

// Plugin operations are addressed as "plugin:<plugin>|<operation>"; anything else is a command
// for the application's own handler.
inline constexpr std::string_view plugin_prefix = "plugin:";

struct PermissionTable {
  std::string window_pattern;                       // glob over window labels: '*' and '?'
  std::set<std::string, std::less<>> operations;   // full "plugin:<plugin>|<operation>" names
};

// The origin rule's one input: whose pages count as the application's own.
struct PageOrigins {
  std::string app;         // the application's own origin on this engine, where its assets are served
  std::string dev_server;  // development builds only: the development server's origin; else empty
};

// Who sent a call: the label of the window and the origin of the page it came from.
struct Caller {
  std::string window_label;
  std::string origin;
  // The document that made the call (0: none this window knows); its calls go with it.
  std::uint64_t document = 0;
};

// '*' matches any run of characters, '?' any one character; everything else matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

// A page from any origin but the application's own (or the named development server's) is refused
// every call, commands included: the commands act on printers and the network, so a foreign page
// must not reach them. Plugin operations must also be in the table, from a window whose label matches.
Result<void> check_call(const PermissionTable& table, const PageOrigins& origins, std::string_view command,
                        const Caller& caller);

}  // namespace lv::webview
