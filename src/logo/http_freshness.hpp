#pragma once
// When a kept response may answer without asking the server, by the standard rules for a private
// cache: Cache-Control (max-age, no-store, no-cache, must-revalidate), Expires, Date and Age.
// A response with no explicit lifetime is not given a guessed one: it is asked about every time.
#include <chrono>
#include <optional>
#include <string_view>

#include "logo/http_fetch.hpp"

namespace lv::logo {

using SystemTime = std::chrono::system_clock::time_point;

// A response as the cache keeps it: its caching headers, and when it was asked for and came in.
struct CachedResponse {
  CacheHeaders headers;
  SystemTime request_time;
  SystemTime response_time;
};

struct CacheControl {
  bool no_store = false;
  bool no_cache = false;  // also in its form with field names, which counts as the plain form
  bool must_revalidate = false;
  // A value that is not a number of seconds, or two that disagree, make the response stale.
  std::optional<std::chrono::seconds> max_age;
};

CacheControl parse_cache_control(std::string_view value);

// An HTTP date in any of its three forms; one before 1970 counts as 1970, one after 2200 as 2200.
std::optional<SystemTime> parse_http_date(std::string_view value);

// A response that may be kept at all: not no-store, and not varying on everything.
bool may_store(const CacheHeaders& headers);

// Explicit lifetime only: max-age, else Expires minus Date; none (zero) otherwise.
std::chrono::seconds freshness_lifetime(const CachedResponse& response);

// The response's age now: its age on arrival (from Date and Age, and the time the request took)
// plus the time it has been kept.
SystemTime::duration current_age(const CachedResponse& response, SystemTime now);

// It may answer without asking the server.
bool is_fresh(const CachedResponse& response, SystemTime now);

// It may answer when the server cannot be reached: the server did not forbid answering with a
// stale copy (no-cache, must-revalidate), and it confirmed this copy no longer than `limit` ago.
bool may_answer_when_unreachable(const CachedResponse& response, SystemTime now, SystemTime::duration limit);

// A 304 answer applies to the kept response: its validators, if it has any, are the kept ones.
bool not_modified_applies(const CacheHeaders& kept, const CacheHeaders& not_modified);

// The kept response brought up to date by a 304 answer: the caching fields it carries replace the
// kept ones, and its Date, Age and times are those of the new exchange.
CachedResponse freshened(const CachedResponse& kept, const CachedResponse& not_modified);

}  // namespace lv::logo
