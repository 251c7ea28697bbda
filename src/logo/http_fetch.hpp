#pragma once
// Downloads one logo with a client of its own: GET, redirects, proxies from the environment,
// verified TLS, and a time limit for the response head and another for the body.
#include <chrono>
#include <cstddef>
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

// The body of a 2xx response, or one line of text: "builder error...", "error sending request
// for url (...)", "error following redirect for url (...)", "Logo fetch failed with status N
// <phrase>", "request or response body error for url (...)", or the client's own description
// when it cannot be set up.
Result<Bytes> fetch(std::string_view url, const FetchLimits& limits, const EnvironmentLookup& environment);

}  // namespace lv::logo
