/*
 * Turns address text into a normalised http or https address with libcurl's URL parser. Parsing an
 * address and resolving a redirect share one path: load the text into a fresh handle, read the
 * parts back, then require a host and one of the two schemes. Parsing reports a refusal as an
 * error text, redirect resolution as an empty result.
 */
#include "logo/http_address.hpp"

#include <curl/curl.h>

#include <memory>

namespace lv::logo {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// libcurl allocates the string it hands out, so it is copied and released with curl_free; a part
// the address lacks gives nullopt.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string text(value);
  curl_free(value);
  return text;
}

// Any scheme parses, so that the failure can name the address; the parser refuses text with
// control characters or spaces, and a C string cannot carry a NUL, so such text never parses.
bool set_url(CURLU* url, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  return curl_url_set(url, CURLUPART_URL, std::string(text).c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}

struct Parsed {
  std::string url;
  std::string scheme;
  bool has_host;
  bool has_user_info;
};

std::optional<Parsed> read_back(CURLU* url) {
  // The flag drops a port that is the scheme's default: 443 on https goes, 8443 stays.
  auto normalised = part(url, CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
  auto scheme = part(url, CURLUPART_SCHEME);
  if (!normalised || !scheme) return std::nullopt;
  const auto host = part(url, CURLUPART_HOST);
  return Parsed{std::move(*normalised), std::move(*scheme), host.has_value() && !host->empty(),
                part(url, CURLUPART_USER).has_value()};
}

bool is_http(const Parsed& parsed) { return parsed.has_host && (parsed.scheme == "http" || parsed.scheme == "https"); }

}  // namespace

Result<HttpAddress> parse_http_address(std::string_view text) {
  const UrlHandle url(curl_url());
  if (!url || !set_url(url.get(), text)) return fail("builder error");
  auto parsed = read_back(url.get());
  if (!parsed) return fail("builder error");
  if (!is_http(*parsed)) return fail("builder error for url (" + parsed->url + ")");
  return HttpAddress{std::move(parsed->url), std::move(parsed->scheme), parsed->has_user_info};
}

std::optional<HttpAddress> resolve_redirect(const HttpAddress& base, std::string_view location) {
  const UrlHandle url(curl_url());
  // The base must be set first: libcurl resolves a relative text against the address the handle
  // already holds, so /a/b.png followed by c.png gives /a/c.png, while an absolute location
  // replaces the base.
  if (!url || !set_url(url.get(), base.url) || !set_url(url.get(), location)) return std::nullopt;
  auto parsed = read_back(url.get());
  if (!parsed || !is_http(*parsed)) return std::nullopt;
  return HttpAddress{std::move(parsed->url), std::move(parsed->scheme), parsed->has_user_info};
}

}  // namespace lv::logo
