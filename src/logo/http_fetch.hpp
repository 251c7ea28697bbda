#pragma once
// Downloads one logo with a client of its own: GET, redirects, proxies from the environment,
// verified TLS, a time limit for the response head and another for the body, and, for a cache,
// conditional requests and the caching headers of the answer.
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/error.hpp"
#include "logo/memory_budget.hpp"
#include "logo/proxy_settings.hpp"

namespace lv::logo {

struct FetchLimits {
  // From sending the request until the final response head, redirects included.
  std::chrono::milliseconds head{std::chrono::seconds(20)};
  // From the start of the body until its end.
  std::chrono::milliseconds body{std::chrono::seconds(20)};
  // The body's bytes count against the decoding's memory limit, so a larger one could not be
  // decoded anyway.
  std::size_t max_body_bytes = decode_memory_limit;
  // Redirects followed in a row; one more fails.
  int max_redirects = 10;
};

// The caching headers of the final response as received, trimmed; repeated Cache-Control and
// Vary lines joined with ", ", and of other repeated fields the first.
struct CacheHeaders {
  std::string cache_control;
  std::string expires;
  std::string date;
  std::string age;
  std::string etag;
  std::string last_modified;
  std::string vary;
  bool operator==(const CacheHeaders&) const = default;
};

// What a cache asks with: If-None-Match and If-Modified-Since, sent when not empty. A value with
// a control character is not sent.
struct Validators {
  std::string etag;
  std::string last_modified;
};

struct FetchedResponse {
  long status = 0;  // 2xx, or 304 when validators were sent
  Bytes body;
  CacheHeaders headers;
};

struct FetchFailure {
  Error error;      // the failure text, as fetch() words it
  long status = 0;  // the final response's status; 0 when none came
  // The server could not be reached or answered with a server error: no connection, no answer
  // in time, a connection that broke off, or a 5xx status.
  bool unreachable = false;
};

// The final response of a GET with the validators, following redirects.
std::expected<FetchedResponse, FetchFailure> fetch_response(std::string_view url, const FetchLimits& limits,
                                                            const EnvironmentLookup& environment,
                                                            const Validators& validators = {});

// The body of a 2xx response, or one line of text: "builder error...", "error sending request
// for url (...)", "error following redirect for url (...)", "Logo fetch failed with status N
// <phrase>", "request or response body error for url (...)", or the client's own description
// when it cannot be set up.
Result<Bytes> fetch(std::string_view url, const FetchLimits& limits, const EnvironmentLookup& environment);

}  // namespace lv::logo
