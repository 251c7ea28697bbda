#pragma once
// Logo addresses: parsed and normalised by the HTTP client's own URL parser; only http and
// https are fetched.
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lv::logo {

struct HttpAddress {
  std::string url;     // normalised
  std::string scheme;  // "http" or "https"
  bool has_user_info = false;  // it carries a user name (and perhaps a password) for the server
};

// Fails with "builder error" when the text does not parse as an address with a host, and with
// "builder error for url (<normalised address>)" when it parses but is not http or https.
Result<HttpAddress> parse_http_address(std::string_view text);

// The address a redirect's location names, relative to the address that answered with it;
// nothing when it does not parse or is not http or https.
std::optional<HttpAddress> resolve_redirect(const HttpAddress& base, std::string_view location);

}  // namespace lv::logo
