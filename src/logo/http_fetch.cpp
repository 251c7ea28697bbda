#include "logo/http_fetch.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <optional>
#include <source_location>
#include <string>

#include "base/cancellation.hpp"
#include "base/text.hpp"
#include "logo/ca_bundle.hpp"
#include "logo/http_address.hpp"
#include "logo/reason_phrase.hpp"

namespace lv::logo {

namespace {

using Clock = std::chrono::steady_clock;

// What one request saw; filled by libcurl's callbacks, which must not throw.
struct Exchange {
  CURL* curl;
  Clock::time_point head_deadline;
  std::chrono::milliseconds body_limit;
  std::size_t max_body_bytes;
  Bytes* body;

  std::string location;  // of the response head being read
  CacheHeaders headers;  // of the response head being read
  long status = 0;       // of the final (not interim) head, once it is complete
  bool in_body = false;  // the final head was 2xx and its body is being read
  Clock::time_point body_deadline{};
  bool head_timed_out = false;
  bool body_failed = false;     // too slow, too large, or out of memory
  bool body_too_large = false;  // over the cap, or memory ran out
};

bool starts_with_ignoring_case(std::string_view line, std::string_view prefix) {
  return line.size() >= prefix.size() && text::ascii_lower(line.substr(0, prefix.size())) == prefix;
}

std::string_view trim_header_value(std::string_view value) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!value.empty() && blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && blank(value.back())) value.remove_suffix(1);
  return value;
}

// Keeps the header line when it is one of the caching fields.
void note_cache_header(CacheHeaders& headers, std::string_view line) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string name = text::ascii_lower(trim_header_value(line.substr(0, colon)));
  const std::string_view value = trim_header_value(line.substr(colon + 1));
  const auto first = [&](std::string& field) {
    if (field.empty()) field = value;
  };
  const auto joined = [&](std::string& field) {
    if (value.empty()) return;
    if (!field.empty()) field += ", ";
    field += value;
  };
  if (name == "cache-control") joined(headers.cache_control);
  else if (name == "vary") joined(headers.vary);
  else if (name == "expires") first(headers.expires);
  else if (name == "date") first(headers.date);
  else if (name == "age") first(headers.age);
  else if (name == "etag") first(headers.etag);
  else if (name == "last-modified") first(headers.last_modified);
}

// Header values go into the request as they are, so a line break must never be in one.
bool is_sendable(std::string_view value) {
  return !value.empty() && std::ranges::none_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
  });
}

// Watches the heads go by. A head that is not 2xx ends the transfer at once: its body is never
// read, and a redirect is followed by the caller with a request of its own.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* context) noexcept {
  auto& exchange = *static_cast<Exchange*>(context);
  const std::string_view line(data, size * count);
  if (exchange.in_body) return line.size();  // trailers
  try {
    if (starts_with_ignoring_case(line, "http/")) {
      exchange.location.clear();
      exchange.headers = {};
    } else if (starts_with_ignoring_case(line, "location:")) {
      exchange.location = trim_header_value(line.substr(9));
    } else if (line == "\r\n" || line == "\n") {
      long status = 0;
      curl_easy_getinfo(exchange.curl, CURLINFO_RESPONSE_CODE, &status);
      if (status < 200) return line.size();  // an interim head; the real one follows
      exchange.status = status;
      if (status > 299) return 0;
      exchange.in_body = true;
      exchange.body_deadline = Clock::now() + exchange.body_limit;
      // A declared length within the cap is reserved at once; one beyond it fails before a byte
      // of the body is read.
      curl_off_t declared = -1;
      curl_easy_getinfo(exchange.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
      if (declared > 0 && static_cast<std::uint64_t>(declared) > exchange.max_body_bytes) {
        exchange.body_failed = exchange.body_too_large = true;
        return 0;
      }
      if (declared > 0) exchange.body->reserve(static_cast<std::size_t>(declared));
    } else {
      note_cache_header(exchange.headers, line);
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return line.size();
}

int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  return cancellation::requested() ? 1 : 0;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* context) noexcept {
  auto& exchange = *static_cast<Exchange*>(context);
  const std::size_t length = size * count;
  if (!exchange.in_body || length > exchange.max_body_bytes - exchange.body->size()) {
    exchange.body_failed = exchange.body_too_large = true;
    return 0;
  }
  try {
    // A body of undeclared length grows through powers of two up to the cap, so the last copy
    // is from half the cap to the cap: never more than the cap in memory at once. A declared
    // length was reserved whole, and HTTP delivers no more than it declares.
    Bytes& body = *exchange.body;
    const std::size_t needed = body.size() + length;
    if (needed > body.capacity()) body.reserve(std::min(std::bit_ceil(needed), exchange.max_body_bytes));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    body.insert(body.end(), bytes, bytes + length);
  } catch (const std::bad_alloc&) {
    exchange.body_failed = exchange.body_too_large = true;
    return 0;
  }
  return length;
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// The conditional request's header lines; false when memory ran out.
bool add_validators(HeaderList& list, const Validators& validators) {
  const auto add = [&](std::string_view name, const std::string& value) {
    if (!is_sendable(value)) return true;
    curl_slist* grown = curl_slist_append(list.get(), (std::string(name) + value).c_str());
    if (grown == nullptr) return false;
    static_cast<void>(list.release());
    list.reset(grown);
    return true;
  };
  return add("If-None-Match: ", validators.etag) && add("If-Modified-Since: ", validators.last_modified);
}

bool library_ready() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

std::string for_url(std::string_view what, const HttpAddress& address) {
  return std::string(what) + " for url (" + address.url + ")";
}

std::string status_failure(long status) {
  const auto phrase = reason_phrase(status);
  return "Logo fetch failed with status " + std::to_string(status) + " " +
         std::string(phrase ? *phrase : std::string_view("<unknown status code>"));
}

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

long milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<long>(std::max<std::int64_t>(left, 1));
}

// Settings that hold for every request of the call. False when libcurl refuses one.
bool set_up(CURL* curl, Exchange& exchange) {
  const std::span<const std::uint8_t> roots = ca_bundle();
  curl_blob blob{const_cast<std::uint8_t*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
  bool ok = true;
  const auto check = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  const auto check_unless_absent = [&](CURLcode code) { ok = ok && (code == CURLE_OK || code == CURLE_NOT_BUILT_IN); };
  check(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
  check(curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L));
  check(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L));
  check(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https"));
  check(curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  check(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L));
  check(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L));
  check(curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob));
  // TLS libraries without certificate folders (Schannel on Windows) have none to switch off.
  check_unless_absent(curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr));
  check(curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L));
  check(curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L));
  check(curl_easy_setopt(curl, CURLOPT_PROXY_CAINFO_BLOB, &blob));
  check_unless_absent(curl_easy_setopt(curl, CURLOPT_PROXY_CAPATH, nullptr));
  check(curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header));
  check(curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange));
  check(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body));
  check(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange));
  // A call given up (its page gone, the app closing) aborts the transfer.
  check(curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress));
  check(curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L));
  return ok;
}

// Settings of one request: its address and its proxy.
bool aim(CURL* curl, const HttpAddress& address, const ProxySettings& proxy) {
  bool ok = true;
  const auto check = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  check(curl_easy_setopt(curl, CURLOPT_URL, address.url.c_str()));
  // An empty proxy and no-proxy list mean none; libcurl then reads no environment of its own.
  check(curl_easy_setopt(curl, CURLOPT_PROXY, proxy.proxy.c_str()));
  check(curl_easy_setopt(curl, CURLOPT_NOPROXY, proxy.no_proxy.c_str()));
  return ok;
}

// How often a waiting transfer looks whether its call was given up (libcurl asks the progress
// callback after each wait).
constexpr long progress_check_ms = 100;

// Runs one request to its end or until the limit of its current phase passes (the head's
// deadline, then the body's once a 2xx head is in).
CURLcode perform(CURLM* multi, CURL* curl, Exchange& exchange) {
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    if (running == 0) {
      int queued = 0;
      const CURLMsg* message = curl_multi_info_read(multi, &queued);
      result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result : CURLE_RECV_ERROR;
      break;
    }
    const Clock::time_point deadline = exchange.in_body ? exchange.body_deadline : exchange.head_deadline;
    if (Clock::now() >= deadline) {
      if (exchange.in_body)
        exchange.body_failed = true;
      else
        exchange.head_timed_out = true;
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min(milliseconds_until(deadline), progress_check_ms)), nullptr);
  }
  curl_multi_remove_handle(multi, curl);
  return result;
}

}  // namespace

std::expected<FetchedResponse, FetchFailure> fetch_response(std::string_view url, const FetchLimits& limits,
                                                            const EnvironmentLookup& environment,
                                                            const Validators& validators) {
  const auto failed = [](std::string text, long status = 0, bool unreachable = false,
                         std::source_location where = std::source_location::current()) {
    return std::unexpected(FetchFailure{Error{std::move(text), where}, status, unreachable});
  };
  auto address = parse_http_address(url);
  if (!address) return std::unexpected(FetchFailure{std::move(address.error())});

  if (!library_ready()) return failed("the HTTP client could not be initialised");
  const EasyHandle curl(curl_easy_init());
  const MultiHandle multi(curl_multi_init());
  if (!curl || !multi) return failed("the HTTP client could not be created");

  FetchedResponse response;
  Exchange exchange{curl.get(), Clock::now() + limits.head, limits.body, limits.max_body_bytes, &response.body};
  if (!set_up(curl.get(), exchange)) return failed("the HTTP client could not be set up");
  HeaderList conditions;
  if (!add_validators(conditions, validators) ||
      curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, conditions.get()) != CURLE_OK)
    return failed("the HTTP client could not be set up");
  const bool conditional = conditions != nullptr;

  for (int redirects = 0;; ++redirects) {
    if (!aim(curl.get(), *address, proxy_settings(address->scheme, environment)))
      return failed("the HTTP client could not be set up");
    exchange.location.clear();
    exchange.status = 0;
    const CURLcode result = perform(multi.get(), curl.get(), exchange);
    // Given up: neither a server fault nor an answer, so a kept logo is left as it is.
    if (result == CURLE_ABORTED_BY_CALLBACK) return failed(cancelled_text);

    if (exchange.in_body) {
      if (result != CURLE_OK || exchange.body_failed)
        return failed(for_url("request or response body error", *address), exchange.status, !exchange.body_too_large);
      response.status = exchange.status;
      break;
    }
    if (exchange.status == 0 || exchange.head_timed_out) return failed(for_url("error sending request", *address), 0, true);
    if (exchange.status == 304 && conditional) {
      response.status = 304;
      break;
    }
    if (!is_followed_redirect(exchange.status) || exchange.location.empty())
      return failed(status_failure(exchange.status), exchange.status, exchange.status >= 500 && exchange.status <= 599);
    if (redirects == limits.max_redirects) return failed(for_url("error following redirect", *address), exchange.status);
    auto next = resolve_redirect(*address, exchange.location);
    if (!next) return failed(for_url("error following redirect", *address), exchange.status);
    *address = std::move(*next);
  }
  response.headers = std::move(exchange.headers);
  return response;
}

Result<Bytes> fetch(std::string_view url, const FetchLimits& limits, const EnvironmentLookup& environment) {
  auto response = fetch_response(url, limits, environment);
  if (!response) return std::unexpected(std::move(response.error().error));
  return std::move(response->body);
}

}  // namespace lv::logo
