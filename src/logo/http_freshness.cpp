/*
 * Works out from a kept response's header strings and its request and response times whether it
 * may answer again. may_store() decides whether to keep it at all, is_fresh() sets
 * freshness_lifetime() against current_age(), and may_answer_when_unreachable() covers the case of
 * no server. After a 304, not_modified_applies() is to be asked first, since freshened() merges
 * the two without checking. The functions share no state: they parse the header text anew and take
 * the present time as an argument.
 */
#include "logo/http_freshness.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <string>

#include "base/text.hpp"

namespace lv::logo {

namespace {

using std::chrono::seconds;

std::string_view trim(std::string_view value) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!value.empty() && blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && blank(value.back())) value.remove_suffix(1);
  return value;
}

// The members of a comma-separated list; commas inside quoted strings do not separate.
template <class Visit>
void for_each_member(std::string_view list, Visit visit) {
  bool quoted = false;
  std::size_t start = 0;
  // Runs one step past the end, so that the last member, which no comma follows, is visited too.
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size()) {
      // An escaped character is skipped along with its backslash, so \" does not end the quoted
      // string.
      if (quoted && list[i] == '\\') {
        ++i;
        continue;
      }
      if (list[i] == '"') quoted = !quoted;
      if (quoted || list[i] != ',') continue;
    }
    if (const std::string_view member = trim(list.substr(start, i - start)); !member.empty()) visit(member);
    start = i + 1;
  }
}

// Delta-seconds: digits only; values beyond 2^31 count as 2^31, as the standard says.
std::optional<seconds> parse_delta_seconds(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  if (value.empty()) return std::nullopt;
  constexpr std::int64_t most = std::int64_t{1} << 31;
  std::int64_t number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    // Capped at each digit, so number * 10 stays far within 64 bits however long the text is:
    // 9999999999 reaches the cap at its tenth digit.
    number = std::min(most, number * 10 + (c - '0'));
  }
  return seconds(number);
}

// When the response was made: its Date, or when it came in when it has none.
SystemTime date_value(const CachedResponse& response) {
  return parse_http_date(response.headers.date).value_or(response.response_time);
}

template <class Duration>
Duration at_least_zero(Duration duration) {
  return std::max(duration, Duration::zero());
}

}  // namespace

CacheControl parse_cache_control(std::string_view value) {
  CacheControl control;
  bool max_age_seen = false;
  for_each_member(value, [&](std::string_view directive) {
    const auto equals = directive.find('=');
    // Names match in either case and with blanks around the equals sign: "Max-Age = 60" gives
    // max-age and 60. With no equals sign, find() returns npos and the whole directive is the
    // name.
    const std::string name = text::ascii_lower(trim(directive.substr(0, equals)));
    const std::string_view argument = equals == std::string_view::npos ? "" : trim(directive.substr(equals + 1));
    if (name == "no-store") {
      control.no_store = true;
    } else if (name == "no-cache") {
      control.no_cache = true;
    } else if (name == "must-revalidate") {
      control.must_revalidate = true;
    } else if (name == "max-age") {
      const seconds parsed = parse_delta_seconds(argument).value_or(seconds(0));
      // Repeats that agree keep their value; 60 and then 30 give 0, and no later max-age can lift
      // it from there.
      control.max_age = max_age_seen && control.max_age != parsed ? seconds(0) : parsed;
      max_age_seen = true;
    }
  });
  return control;
}

std::optional<SystemTime> parse_http_date(std::string_view value) {
  if (value.empty()) return std::nullopt;
  // curl_getdate() needs a terminated string, which a string_view does not promise.
  const std::string text(value);
  const time_t parsed = curl_getdate(text.c_str(), nullptr);
  if (parsed == -1) return std::nullopt;
  // Held between 1970 and 2200: the system clock counts nanoseconds in 64 bits, which end in 2262.
  constexpr time_t year_2200 = 7258118400;
  return std::chrono::system_clock::from_time_t(std::clamp<time_t>(parsed, 0, year_2200));
}

bool may_store(const CacheHeaders& headers) {
  bool varies_on_everything = false;
  for_each_member(headers.vary, [&](std::string_view member) { varies_on_everything |= member == "*"; });
  return !varies_on_everything && !parse_cache_control(headers.cache_control).no_store;
}

seconds freshness_lifetime(const CachedResponse& response) {
  // max-age wins over Expires even when it is 0 because it could not be read.
  if (const auto max_age = parse_cache_control(response.headers.cache_control).max_age) return *max_age;
  if (response.headers.expires.empty()) return seconds(0);
  // An Expires that is not a date means already expired.
  const auto expires = parse_http_date(response.headers.expires);
  if (!expires) return seconds(0);
  // Expires 12:10:00 with Date 12:00:00 gives 600 s; an Expires before Date gives 0.
  return at_least_zero(std::chrono::floor<seconds>(*expires - date_value(response)));
}

SystemTime::duration current_age(const CachedResponse& response, SystemTime now) {
  const auto age_value = parse_delta_seconds(response.headers.age).value_or(seconds(0));
  // Date comes from the server's clock; if that runs ahead of ours the difference is negative and
  // counts as zero.
  const auto apparent_age = at_least_zero(response.response_time - date_value(response));
  const auto response_delay = at_least_zero(response.response_time - response.request_time);
  // With Age 30, a request that took 2 s and a Date 10 s before arrival, this is max(10, 30 + 2) =
  // 32 s; kept for 60 s more, the response is 92 s old.
  const auto corrected_initial_age = std::max(apparent_age, SystemTime::duration(age_value + response_delay));
  // A clock set back does not make a response younger than it arrived.
  const auto resident_time = at_least_zero(now - response.response_time);
  return corrected_initial_age + resident_time;
}

bool is_fresh(const CachedResponse& response, SystemTime now) {
  if (parse_cache_control(response.headers.cache_control).no_cache) return false;
  // Strictly greater, so a lifetime of 0 is not fresh even at age 0.
  return freshness_lifetime(response) > current_age(response, now);
}

bool may_answer_when_unreachable(const CachedResponse& response, SystemTime now, SystemTime::duration limit) {
  const CacheControl control = parse_cache_control(response.headers.cache_control);
  if (control.no_cache || control.must_revalidate) return false;
  // Counted from the last exchange, not from Date or Age; freshened() moves response_time on, so a
  // 304 starts the limit again.
  return now - response.response_time <= limit;
}

bool not_modified_applies(const CacheHeaders& kept, const CacheHeaders& not_modified) {
  if (!not_modified.etag.empty()) return not_modified.etag == kept.etag;
  // Compared only when both sides have one; with nothing to compare, the 304 is taken to apply.
  if (!not_modified.last_modified.empty() && !kept.last_modified.empty())
    return not_modified.last_modified == kept.last_modified;
  return true;
}

CachedResponse freshened(const CachedResponse& kept, const CachedResponse& not_modified) {
  CachedResponse result = kept;
  const auto replace = [](std::string& field, const std::string& update) {
    // A field the 304 leaves out keeps its old value.
    if (!update.empty()) field = update;
  };
  const CacheHeaders& update = not_modified.headers;
  replace(result.headers.cache_control, update.cache_control);
  replace(result.headers.expires, update.expires);
  replace(result.headers.etag, update.etag);
  replace(result.headers.last_modified, update.last_modified);
  replace(result.headers.vary, update.vary);
  // Date and Age describe the exchange, so the old ones would misstate the new answer's age.
  result.headers.date = update.date;
  // Date and Age are copied even when empty: date_value() then falls back to the new response
  // time, and a missing Age counts as 0.
  result.headers.age = update.age;
  result.request_time = not_modified.request_time;
  result.response_time = not_modified.response_time;
  return result;
}

}  // namespace lv::logo
