/*
 * Picks the proxy and the list of exempt hosts by asking the caller's lookup for variable names in
 * order, stopping at the first non-empty value.
 */
#include "logo/proxy_settings.hpp"

#include <initializer_list>

namespace lv::logo {

namespace {

std::string first_set(const EnvironmentLookup& environment, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    auto value = environment(name);
    if (value && !value->empty()) return std::move(*value);
  }
  return {};
}

}  // namespace

ProxySettings proxy_settings(std::string_view scheme, const EnvironmentLookup& environment) {
  // The match is exact and case-sensitive: any scheme other than "https" takes the http names.
  std::string proxy = scheme == "https" ? first_set(environment, {"https_proxy", "HTTPS_PROXY"})
                                        : first_set(environment, {"http_proxy", "HTTP_PROXY"});
  if (proxy.empty()) proxy = first_set(environment, {"all_proxy", "ALL_PROXY"});
  return {std::move(proxy), first_set(environment, {"no_proxy", "NO_PROXY"})};
}

}  // namespace lv::logo
