// The logo command through the logo cache, against the local server's /cached resources, which
// count how they were asked; the cache's clock is the test's, so that time passes at once.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "base/json_input.hpp"
#include "logo/logo_command.hpp"
#include "logo/logo_server.hpp"
#include "platform/files.hpp"
#include "support/scoped_env.hpp"

namespace lv::logo {
namespace {

using std::chrono::seconds;
using testing::LogoServer;

// The three rows in the middle are ff00, aaa0 and fff0: 12 dots each, in two bytes whose last four
// bits are padding.
constexpr std::string_view pattern_logo = "1d4c1a011d76300002000300ff00aaa0fff01d4c00000a";
// Differs from pattern_logo in the first two rows only, which is enough to tell which of the two
// images an answer came from.
constexpr std::string_view black_logo = "1d4c1a011d76300002000300fff0fff0fff01d4c00000a";

// Keeps proxy variables of the machine away from both the cached calls and the control requests
// below.
std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

FetchLimits short_limits() { return {.head = std::chrono::milliseconds(1500), .body = std::chrono::milliseconds(1500)}; }

// Encodes a header value for a query string: "max-age=60" becomes "max-age%3D60", since '=' is 61,
// with 61 >> 4 = 3 and 61 & 15 = 13, the digit D. A bare '&', '%' or quote could change how the
// query is read.
std::string percent_encoded(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // A plain char may be negative, which would break isalnum() and index outside the digits.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_') {
      out.push_back(c);
    } else {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 15];
    }
  }
  return out;
}

// What the server counted for one resource. The tests compare all three numbers at once, so an
// unexpected extra request shows up as well as a missing one.
struct Counts {
  // No real count is -1, so the result of a failed count request cannot be equal to an expected
  // one.
  int requests = -1;
  int conditional = -1;
  int not_modified = -1;
  bool operator==(const Counts&) const = default;
  friend void PrintTo(const Counts& c, std::ostream* os) {
    *os << "{requests " << c.requests << ", conditional " << c.conditional << ", not modified " << c.not_modified << "}";
  }
};

// The running test's suite and name, as one path segment.
std::string resource_name() {
  // This is null outside a running test; the fixture calls it while it is being constructed, when
  // the current test is already set.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  // Names of parameterised tests contain slashes, as in "Statuses/CachedLogoWhenTheServerFails".
  // They are replaced so that the name stays a single segment and a suffix such as "/old" can
  // follow it.
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// Gives each test an empty cache folder, a clock and a resource of its own. The usual course is
// serve() to set the answers, call() to go through the cache, a step of `now`, and counts() to see
// what reached the server.
class LogoCacheTest : public ::testing::Test {
 protected:
  // Each test has resources of its own on the shared server, named after it.
  std::string name = resource_name();
  // Declared before `cache`, which takes its path, so the folder exists first and is destroyed
  // last.
  lv::testing::TempFolder folder{"lv-logo-cache"};
  // Stands still until a test adds to it, so lifetimes can be tested to the second.
  SystemTime now = std::chrono::system_clock::now();
  // The cache asks for the time through this function, which reads `now` anew at each call; adding
  // to `now` is all it takes to age the entries.
  LogoCache cache{folder.path(), default_logo_cache_bytes, [this] { return now; }};

  std::string url(std::string_view resource = "") const {
    return LogoServer::get().url("/cached/" + name + std::string(resource));
  }

  // Sets how the resource answers from now on.
  void serve(std::string_view resource, const std::map<std::string, std::string>& fields) {
    std::string query;
    // Only values are encoded; field names must be plain already. Fields left out keep their
    // earlier setting, which is why later calls name only what changes.
    for (const auto& [field, value] : fields) query += (query.empty() ? "?" : "&") + field + "=" + percent_encoded(value);
    // Goes through fetch() and not the cache, so setting up a resource leaves neither an entry nor
    // a request in its counts.
    const auto done = fetch(LogoServer::get().url("/control/" + name + std::string(resource) + query), short_limits(), no_environment);
    ASSERT_TRUE(done) << done.error().text;
  }

  // Failures give the default -1 values, so the comparison in the test fails and no separate error
  // handling is needed.
  Counts counts(std::string_view resource = "") const {
    const auto body = fetch(LogoServer::get().url("/count/" + name + std::string(resource)), short_limits(), no_environment);
    if (!body) return {};
    const auto json = parse_json(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
    if (!json) return {};
    return {(*json)["requests"].get<int>(), (*json)["conditional"].get<int>(), (*json)["not_modified"].get<int>()};
  }

  // The result equals a raster text only when it holds a value, so a plain EXPECT_EQ also catches
  // errors.
  std::expected<std::string, std::string> call(std::string_view resource = "", const FetchLimits& limits = short_limits()) {
    return rasterize_logo_cached(url(resource), cache, limits, no_environment);
  }

  // The file name depends on the address alone, so a test can find, damage or miss the entry of a
  // given resource.
  std::filesystem::path entry_file(std::string_view resource = "") const {
    return folder.path() / LogoCache::file_name(url(resource));
  }
};

TEST_F(LogoCacheTest, WithinMaxAgeTheSecondCallMakesNoRequest) {
  serve("", {{"cache_control", "max-age=60"}});
  EXPECT_EQ(call(), pattern_logo);
  // One second short of max-age, so the entry is still fresh and the count stays at one request.
  now += seconds(59);
  EXPECT_EQ(call(), pattern_logo);
  EXPECT_EQ(counts(), (Counts{1, 0, 0}));
}

TEST_F(LogoCacheTest, TheCachedRasterIsByteIdenticalToAFreshOne) {
  // Resampled, so that every step of the conversion is in it.
  serve("", {{"file", "halves.jpg"}, {"cache_control", "max-age=60"}});
  // Bypasses the cache and so leaves no entry behind. The two requests counted below are this one
  // and the first call(); the second call() adds none.
  const auto fresh = rasterize_logo_from(url(), short_limits(), no_environment);
  ASSERT_TRUE(fresh) << fresh.error();
  const auto downloaded = call();
  const auto cached = call();
  EXPECT_EQ(counts().requests, 2);
  EXPECT_EQ(downloaded, *fresh);
  EXPECT_EQ(cached, *fresh);
}

// The resource switches to a file that fails to decode but keeps its etag, so only an answer from
// the kept raster can succeed.
TEST_F(LogoCacheTest, AfterMaxAgeA304AnswersFromTheCacheWithoutDecoding) {
  serve("", {{"cache_control", "max-age=60"}, {"etag", "\"v1\""}});
  EXPECT_EQ(call(), pattern_logo);
  // Were the body downloaded and decoded again, this would fail to decode.
  serve("", {{"file", "logo.svg"}});
  // Just past max-age, so the entry is stale and has to be confirmed with its etag.
  now += seconds(61);
  EXPECT_EQ(call(), pattern_logo);
  EXPECT_EQ(counts(), (Counts{2, 1, 1}));
  // The 304 renewed the lifetime: the next call within it asks nothing.
  now += seconds(30);
  EXPECT_EQ(call(), pattern_logo);
  EXPECT_EQ(counts(), (Counts{2, 1, 1}));
}

// The clock does not move: no-cache alone forces the second call to ask, and with no etag the date
// is the only validator it can send.
TEST_F(LogoCacheTest, LastModifiedAloneRevalidatesWithIfModifiedSince) {
  serve("", {{"cache_control", "no-cache"}, {"last_modified", "Sun, 01 Jun 2025 10:00:00 GMT"}});
  EXPECT_EQ(call(), pattern_logo);
  EXPECT_EQ(call(), pattern_logo);
  EXPECT_EQ(counts(), (Counts{2, 1, 1}));
}

// The first call is unconditional, the second sends v1 and gets a new body, the third sends v2 and
// gets a 304: three requests, two conditional, one not modified. The third also shows that the new
// etag was kept along with the new raster.
TEST_F(LogoCacheTest, AChangedEtagGivesTheNewRaster) {
  serve("", {{"cache_control", "no-cache"}, {"etag", "\"v1\""}});
  EXPECT_EQ(call(), pattern_logo);
  serve("", {{"file", "black.jpg"}, {"etag", "\"v2\""}});
  EXPECT_EQ(call(), black_logo);
  EXPECT_EQ(call(), black_logo);
  EXPECT_EQ(counts(), (Counts{3, 2, 1}));
}

TEST_F(LogoCacheTest, NoStoreIsNeverCachedAndRemovesWhatWasKept) {
  // A lifetime of zero still allows keeping, since the etag can confirm the entry later; the file
  // is there but must be checked on each use.
  serve("", {{"cache_control", "max-age=0"}, {"etag", "\"v1\""}});
  EXPECT_EQ(call(), pattern_logo);
  EXPECT_TRUE(std::filesystem::exists(entry_file()));
  // An empty etag removes the one set before, so the conditional request that follows gets a full
  // answer that carries no-store.
  serve("", {{"cache_control", "no-store"}, {"etag", ""}});
  EXPECT_EQ(call(), pattern_logo);
  EXPECT_FALSE(std::filesystem::exists(entry_file()));
  EXPECT_EQ(call(), pattern_logo);
  // Only the second call had an entry with a validator to send; by the third the entry is gone, so
  // it is unconditional again.
  EXPECT_EQ(counts(), (Counts{3, 1, 0}));
  EXPECT_FALSE(std::filesystem::exists(entry_file()));
}

// Without an etag or a date there is nothing to make a request conditional with, hence two full
// downloads and no conditional one.
TEST_F(LogoCacheTest, ANewResponseWithoutLifetimeOrValidatorsIsDownloadedEveryTime) {
  serve("", {});
  EXPECT_EQ(call(), pattern_logo);
  EXPECT_EQ(call(), pattern_logo);
  EXPECT_EQ(counts(), (Counts{2, 0, 0}));
}

// The server answers with a status instead of the logo the cache holds.
struct StatusCase {
  // Text and not a number, as it serves both as the query value and as the test name.
  const char* status;
  bool answered;      // the kept raster answers
  bool entry_kept;
  const char* failure;
};

// Uses WithParamInterface because LogoCacheTest already derives from testing::Test; TestWithParam
// would bring in a second copy of that base.
class CachedLogoWhenTheServerFails : public LogoCacheTest, public ::testing::WithParamInterface<StatusCase> {};

// The entry is stale but otherwise usable, so the status alone decides about the answer and about
// the file.
TEST_P(CachedLogoWhenTheServerFails, AnswersOnlyForServerErrors) {
  serve("", {{"cache_control", "max-age=60"}});
  EXPECT_EQ(call(), pattern_logo);
  serve("", {{"status", GetParam().status}});
  now += seconds(61);
  const auto reply = call();
  if (GetParam().answered)
    EXPECT_EQ(reply, pattern_logo);
  else
    EXPECT_EQ(reply, std::unexpected(std::string(GetParam().failure)));
  EXPECT_EQ(std::filesystem::exists(entry_file()), GetParam().entry_kept);
}

// The answer and the fate of the file are separate: 404 and 410 remove the entry, while 403 fails
// the call but leaves the file in place.
INSTANTIATE_TEST_SUITE_P(
    Statuses, CachedLogoWhenTheServerFails,
    ::testing::Values(StatusCase{"500", true, true, ""}, StatusCase{"503", true, true, ""},
                      StatusCase{"404", false, false, "Logo fetch failed with status 404 Not Found"},
                      StatusCase{"410", false, false, "Logo fetch failed with status 410 Gone"},
                      StatusCase{"403", false, true, "Logo fetch failed with status 403 Forbidden"}),
    [](const auto& case_info) { return std::string(case_info.param.status); });

// The two resources differ in the reason for refusal: /strict is only 61 seconds old but has
// must-revalidate, while /old may be reused until its age passes the limit.
TEST_F(LogoCacheTest, ServerErrorsDoNotBringBackARasterOlderThanThirtyDaysOrOneThatMustBeRevalidated) {
  serve("/old", {{"cache_control", "max-age=60"}});
  serve("/strict", {{"cache_control", "max-age=60, must-revalidate"}});
  EXPECT_EQ(call("/old"), pattern_logo);
  EXPECT_EQ(call("/strict"), pattern_logo);
  serve("/old", {{"status", "503"}});
  serve("/strict", {{"status", "503"}});
  now += seconds(61);
  EXPECT_EQ(call("/strict"), std::unexpected(std::string("Logo fetch failed with status 503 Service Unavailable")));
  // Added to the 61 seconds from before, this puts /old just past thirty days.
  now += std::chrono::days(30);
  EXPECT_EQ(call("/old"), std::unexpected(std::string("Logo fetch failed with status 503 Service Unavailable")));
}

// Uses the default limits instead of the short ones, so a wait for a time limit would show in the
// measured time.
TEST_F(LogoCacheTest, WithTheServerStoppedTheCachedRasterAnswersAtOnceAndAnUncachedAddressFailsAsBefore) {
  serve("", {{"cache_control", "max-age=60"}});
  EXPECT_EQ(call("", FetchLimits{}), pattern_logo);
  // Both addresses are taken while the server is still running.
  const std::string cached_url = url(), uncached_url = url("-never-asked");
  LogoServer::get().stop();
  now += seconds(61);
  // The cache's clock stands still during the call, so the real duration needs a clock of its own,
  // and a steady one is not moved by clock changes.
  const auto started = std::chrono::steady_clock::now();
  const auto reply = rasterize_logo_cached(cached_url, cache, FetchLimits{}, no_environment);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(reply, pattern_logo);
  // A refused connection is known at once: no time limit was waited out.
  EXPECT_LT(took, revalidation_head_limit);
  // Puts the measured time into the test report.
  RecordProperty("answered_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_EQ(rasterize_logo_cached(uncached_url, cache, FetchLimits{}, no_environment),
            std::unexpected("error sending request for url (" + uncached_url + ")"));
}

// After /a, /b and /c have been stored, /a is used again, which makes /b the one unused for
// longest. A fourth entry exceeds the room of three and a half, so /b has to go.
TEST_F(LogoCacheTest, TheBoundEvictsTheLeastRecentlyUsed) {
  for (const char* resource : {"/a", "/b", "/c", "/d"}) serve(resource, {{"cache_control", "max-age=600"}});
  EXPECT_EQ(call("/a"), pattern_logo);
  const auto one_entry = std::filesystem::file_size(entry_file("/a"));
  // Room for three entries (their addresses are of one length, so their files nearly are).
  LogoCache bounded(folder.path(), 3 * one_entry + one_entry / 2, [this] { return now; });
  for (const char* resource : {"/b", "/c"}) {
    // Each use gets its own second, so the order of use is unambiguous.
    now += seconds(1);
    EXPECT_EQ(rasterize_logo_cached(url(resource), bounded, short_limits(), no_environment), pattern_logo);
  }
  now += seconds(1);
  EXPECT_EQ(rasterize_logo_cached(url("/a"), bounded, short_limits(), no_environment), pattern_logo);  // used again
  now += seconds(1);
  EXPECT_EQ(rasterize_logo_cached(url("/d"), bounded, short_limits(), no_environment), pattern_logo);
  EXPECT_TRUE(std::filesystem::exists(entry_file("/a")));
  EXPECT_FALSE(std::filesystem::exists(entry_file("/b")));
  EXPECT_TRUE(std::filesystem::exists(entry_file("/c")));
  EXPECT_TRUE(std::filesystem::exists(entry_file("/d")));
  // The second use of /a was answered from its file. It also shows that `bounded` reads what
  // `cache` wrote to the same folder.
  EXPECT_EQ(counts("/a").requests, 1);
}

// The function gets the entry to damage and, for the case that swaps entries, the file of another
// address.
struct CorruptionCase {
  const char* name;
  std::function<void(const std::filesystem::path& file, const std::filesystem::path& other)> corrupt;
};

class CorruptCacheFile : public LogoCacheTest, public ::testing::WithParamInterface<CorruptionCase> {};

void write_file(const std::filesystem::path& file, std::string_view text) {
  // The temporary stream is closed at the end of the statement, so the text is on file before the
  // next call reads it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // The braces make a default iterator, which marks the end of the stream; reading unformatted
  // keeps white space and line breaks.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both entries are fresh for 600 seconds, so an undamaged file would be used without a request.
// The second request shows that the file was refused, and find() that a good one took its place.
TEST_P(CorruptCacheFile, IsIgnoredAndReplaced) {
  serve("", {{"cache_control", "max-age=600"}});
  serve("-other", {{"file", "black.jpg"}, {"cache_control", "max-age=600"}});
  EXPECT_EQ(call(), pattern_logo);
  EXPECT_EQ(call("-other"), black_logo);
  GetParam().corrupt(entry_file(), entry_file("-other"));
  EXPECT_EQ(call(), pattern_logo);
  EXPECT_EQ(counts().requests, 2);
  const auto kept = cache.find(url());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->raster, pattern_logo);
}

// "aaa0" becomes "baa0", still hex of the same length, so its form gives nothing away. The entry
// of another address is whole in itself and gives itself away only by the address it holds; its
// black logo would show if it were used.
INSTANTIATE_TEST_SUITE_P(
    Damage, CorruptCacheFile,
    ::testing::Values(
        CorruptionCase{"Empty", [](const auto& file, const auto&) { write_file(file, ""); }},
        CorruptionCase{"CutShort", [](const auto& file, const auto&) { write_file(file, read_whole(file).substr(0, 100)); }},
        CorruptionCase{"OneByteChanged",
                       [](const auto& file, const auto&) {
                         std::string text = read_whole(file);
                         const auto at = text.find("aaa0");
                         text[at] = 'b';
                         write_file(file, text);
                       }},
        CorruptionCase{"AnotherAddressesEntry", [](const auto& file, const auto& other) { write_file(file, read_whole(other)); }},
        CorruptionCase{"HugeFile", [](const auto& file, const auto&) { write_file(file, std::string(1 << 20, 'x')); }}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// max-age=600 would let the second call do without a request, so two requests mean that nothing
// was kept for this address.
TEST_F(LogoCacheTest, AnAddressWithAUserNameIsNeverKept) {
  serve("", {{"cache_control", "max-age=600"}});
  // Puts the user name behind the scheme of the normal address, so the server sees the same
  // resource and counts() still applies.
  const std::string with_user = "http://user:secret@" + url().substr(std::string_view("http://").size());
  EXPECT_EQ(rasterize_logo_cached(with_user, cache, short_limits(), no_environment), pattern_logo);
  EXPECT_EQ(rasterize_logo_cached(with_user, cache, short_limits(), no_environment), pattern_logo);
  EXPECT_EQ(counts().requests, 2);
  // Passes with other files in the folder, as long as none has the name that belongs to this
  // address.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()) || !std::filesystem::exists(folder.path() / LogoCache::file_name(with_user)));
  const auto listed = cache.list();
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
}

// Writers, readers and clearing at once, as the app and lvctl may: every file that is there is
// always a whole entry of its own address.
TEST(LogoCacheConcurrency, WritersReadersAndClearingNeverLeaveADamagedEntry) {
  lv::testing::TempFolder folder{"lv-logo-cache"};
  const SystemTime at = std::chrono::system_clock::now();
  // The raster is the same for each number, so a reader knows what to expect without knowing who
  // wrote the entry.
  const auto entry = [&](int n) {
    return LogoCacheEntry{"http://shop.example/logo" + std::to_string(n) + ".png", std::string(pattern_logo),
                          {{.cache_control = "max-age=600"}, at, at}};
  };
  // Raised by four threads at once, hence atomic.
  std::atomic<int> damaged = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is copied because the loop goes on changing it; the rest may be captured
    // by reference, as the threads are joined before these variables go away.
    threads.emplace_back([&, t] {
      // A small bound, so that eviction runs all the time.
      const LogoCache cache(folder.path(), 6000);
      for (int i = 0; i < 150; ++i) {
        // Twelve addresses, with each thread one step ahead of the one before. As 12 is even, a
        // thread stores numbers of one parity and looks up the other, so what it reads was written
        // by another thread.
        const LogoCacheEntry written = entry((i + t) % 12);
        // One thread clears the folder every 25 rounds, six times in all, while the others go on
        // storing and reading.
        if (t == 3 && i % 25 == 0) {
          static_cast<void>(cache.clear());
        } else if (i % 2 == 0) {
          // Finding nothing is fine, since the entry may have been evicted or cleared; only an
          // entry with the wrong raster counts as damage.
          cache.store(written);
        } else if (const auto found = cache.find(written.url); found && found->raster != pattern_logo) {
          ++damaged;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(damaged, 0);
  // Opened anew after all threads have ended, so the final check sees only what is in the folder.
  const LogoCache cache(folder.path());
  const auto files = platform::list_files_below(folder.path(), {});
  ASSERT_TRUE(files);
  const auto listed = cache.list();
  ASSERT_TRUE(listed);
  std::size_t entries = 0;
  // Only files with the .logo ending are counted, so other files do not matter. The two numbers
  // agree only if list() gives as many entries as there are such files.
  for (const auto& file : *files) entries += file.name.ends_with(".logo");
  EXPECT_EQ(listed->size(), entries);
}

}  // namespace
}  // namespace lv::logo
