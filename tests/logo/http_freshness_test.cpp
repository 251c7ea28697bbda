// The standard freshness rules of the logo cache, on responses made up here.
#include "logo/http_freshness.hpp"

#include <gtest/gtest.h>

namespace lv::logo {
namespace {

using std::chrono::seconds;

// A fixed moment with a Date header that names it exactly.
const SystemTime received = std::chrono::sys_days(std::chrono::year(2025) / 6 / 1) + std::chrono::hours(10);
// Has to name the same moment as `received`; otherwise the difference would be added to the age in
// each case that relies on the default Date.
constexpr std::string_view received_date = "Sun, 01 Jun 2025 10:00:00 GMT";

// Builds a response that was asked for and received at the same moment, so no travel time enters
// the age. The headers are taken by value because the Date is filled in here.
CachedResponse response(CacheHeaders headers) {
  // An empty date is the common case and gets the default, so a response truly without a Date
  // needs the marker "-".
  if (headers.date == "-") headers.date.clear();
  else if (headers.date.empty()) headers.date = received_date;
  return {std::move(headers), received, received};
}

// Lifetime and age are listed apart, so a failing case shows which of the two calculations is
// wrong.
struct FreshnessCase {
  const char* name;
  CacheHeaders headers;  // Date "-": none; empty: the moment it came in
  seconds lifetime;
  seconds age_after_60s;
};

class Freshness : public ::testing::TestWithParam<FreshnessCase> {};

// One minute passes in each case, so the expected age is 60 plus whatever the headers add.
TEST_P(Freshness, LifetimeAndAgeFollowTheHeaders) {
  const CachedResponse kept = response(GetParam().headers);
  EXPECT_EQ(freshness_lifetime(kept), GetParam().lifetime);
  EXPECT_EQ(current_age(kept, received + seconds(60)), GetParam().age_after_60s);
  // The comparison is strict: a response whose age has reached its lifetime is stale. With
  // max-age=10 the age of 60 is past it, with max-age=300 it is not.
  EXPECT_EQ(is_fresh(kept, received + seconds(60)), GetParam().lifetime > GetParam().age_after_60s);
}

// An Age of 100 gives 100 + 60 = 160; a Date two minutes before arrival gives 120 + 60 = 180.
// Unreadable or contradictory values give a lifetime of 0 instead of a guess. The far-off expiry
// is capped: 5509346400 seconds after `received` is the start of the year 2200, not 9999.
INSTANTIATE_TEST_SUITE_P(
    Cases, Freshness,
    ::testing::Values(
        FreshnessCase{"MaxAge", {.cache_control = "max-age=300"}, seconds(300), seconds(60)},
        FreshnessCase{"MaxAgeQuotedAmongOthers", {.cache_control = "public, MAX-AGE=\"300\", immutable"}, seconds(300), seconds(60)},
        FreshnessCase{"MaxAgeWinsOverExpires", {.cache_control = "max-age=10", .expires = "Sun, 01 Jun 2025 11:00:00 GMT"}, seconds(10), seconds(60)},
        FreshnessCase{"ExpiresMinusDate", {.expires = "Sun, 01 Jun 2025 11:00:00 GMT"}, seconds(3600), seconds(60)},
        FreshnessCase{"ExpiresInTheObsoleteForm", {.expires = "Sunday, 01-Jun-25 10:30:00 GMT"}, seconds(1800), seconds(60)},
        FreshnessCase{"ExpiresInTheYear9999IsFarOff", {.expires = "Fri, 31 Dec 9999 23:59:59 GMT"}, seconds(5509346400), seconds(60)},
        FreshnessCase{"ExpiresThatIsNoDateIsExpired", {.expires = "0"}, seconds(0), seconds(60)},
        FreshnessCase{"ExpiresWithoutDateCountsFromArrival", {.expires = "Sun, 01 Jun 2025 10:05:00 GMT", .date = "-"}, seconds(300), seconds(60)},
        FreshnessCase{"MaxAgeThatIsNoNumberIsStale", {.cache_control = "max-age=soon"}, seconds(0), seconds(60)},
        FreshnessCase{"TwoMaxAgesThatDisagreeAreStale", {.cache_control = "max-age=60, max-age=600"}, seconds(0), seconds(60)},
        FreshnessCase{"AgeHeaderAddsToTheAge", {.cache_control = "max-age=300", .age = "100"}, seconds(300), seconds(160)},
        FreshnessCase{"DateInThePastAddsToTheAge", {.cache_control = "max-age=300", .date = "Sun, 01 Jun 2025 09:58:00 GMT"}, seconds(300), seconds(180)},
        FreshnessCase{"NoExplicitLifetimeIsNotGuessed", {.etag = "\"v1\"", .last_modified = "Sun, 01 Jan 2023 00:00:00 GMT"}, seconds(0), seconds(60)}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Asked at the very moment of arrival, with 300 seconds of max-age left, so only no-cache can be
// the reason for the refusal. It also rules out the fallback for an unreachable server.
TEST(Freshness, NoCacheIsNeverFreshAndMayNotAnswerWhenUnreachable) {
  const CachedResponse kept = response({.cache_control = "max-age=300, no-cache"});
  EXPECT_FALSE(is_fresh(kept, received));
  EXPECT_FALSE(may_answer_when_unreachable(kept, received + seconds(1), std::chrono::days(30)));
}

// The limit is inclusive and counts from arrival, not from the end of max-age: one second past 30
// days is refused, although the response has then been stale for less than 30 days.
TEST(Freshness, AnswersWhenUnreachableWithinTheLimitUnlessMustRevalidate) {
  const auto limit = std::chrono::days(30);
  const CachedResponse plain = response({.cache_control = "max-age=60"});
  EXPECT_TRUE(may_answer_when_unreachable(plain, received + std::chrono::days(30), limit));
  EXPECT_FALSE(may_answer_when_unreachable(plain, received + std::chrono::days(30) + seconds(1), limit));
  // Stale for a single second and far inside the limit, so the refusal is due to must-revalidate
  // alone.
  EXPECT_FALSE(may_answer_when_unreachable(response({.cache_control = "max-age=60, must-revalidate"}),
                                           received + seconds(61), limit));
}

// A Vary that names a header does not prevent keeping, but a star anywhere in its list does.
TEST(Freshness, NoStoreAndVaryStarAreNotKept) {
  EXPECT_TRUE(may_store({.cache_control = "max-age=60", .vary = "Accept-Encoding"}));
  EXPECT_FALSE(may_store({.cache_control = "max-age=60, no-store"}));
  EXPECT_FALSE(may_store({.vary = "Accept, *"}));
  // A comma inside a quoted argument does not start another directive.
  EXPECT_TRUE(may_store({.cache_control = "private=\"a, no-store\""}));
}

// A 304 may renew the kept response only if it can be about the same content. A differing
// validator speaks against that, while a 304 that carries none is taken to match.
TEST(Freshness, A304WithAnotherEtagDoesNotApply) {
  const CacheHeaders kept{.etag = "\"v1\"", .last_modified = "Sun, 01 Jun 2025 09:00:00 GMT"};
  EXPECT_TRUE(not_modified_applies(kept, {.etag = "\"v1\""}));
  EXPECT_FALSE(not_modified_applies(kept, {.etag = "\"v2\""}));
  EXPECT_FALSE(not_modified_applies(kept, {.last_modified = "Sun, 01 Jun 2025 09:30:00 GMT"}));
  EXPECT_TRUE(not_modified_applies(kept, {}));
}

// Headers in the 304 replace the kept ones and the rest stay, with Age as the exception. Had the
// old Age of 50 stayed, the age after 119 seconds would be 169 and the response already stale.
TEST(Freshness, A304RenewsTheKeptResponse) {
  const CachedResponse kept = response({.cache_control = "max-age=60", .age = "50", .etag = "\"v1\""});
  const SystemTime later = received + std::chrono::hours(1);
  // Date and arrival are both 11:00, so the age starts again from zero and the new max-age of 120
  // runs from there.
  const CachedResponse renewed = freshened(kept, {{.cache_control = "max-age=120", .date = "Sun, 01 Jun 2025 11:00:00 GMT"}, later, later});
  EXPECT_EQ(renewed.headers.cache_control, "max-age=120");
  EXPECT_EQ(renewed.headers.etag, "\"v1\"");  // kept, the 304 did not repeat it
  EXPECT_EQ(renewed.headers.age, "");         // the old Age described the old answer
  EXPECT_TRUE(is_fresh(renewed, later + seconds(119)));
  EXPECT_FALSE(is_fresh(renewed, later + seconds(120)));
}

}  // namespace
}  // namespace lv::logo
