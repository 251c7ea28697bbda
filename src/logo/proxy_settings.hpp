#pragma once
// The proxy for a request, from the usual environment variables. Read here rather than left to
// libcurl, which on its own ignores the upper-case HTTP_PROXY.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lv::logo {

// An environment variable's value, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

struct ProxySettings {
  std::string proxy;     // empty: connect directly
  std::string no_proxy;  // hosts reached directly, as NO_PROXY lists them
};

// For scheme "http": http_proxy, HTTP_PROXY; for "https": https_proxy, HTTPS_PROXY; then
// all_proxy, ALL_PROXY. The lower-case form wins; an empty value counts as unset.
ProxySettings proxy_settings(std::string_view scheme, const EnvironmentLookup& environment);

}  // namespace lv::logo
