/*
 * Drives the logo command over local connections and compares its raster text, or its error text,
 * with what each address should give. All but the last two tests go through rasterize(), which by
 * default adds short time limits and an environment without variables, so the proxy settings of
 * the machine cannot change a result. The table-driven suites pair an address with its outcome,
 * mostly as a path on the shared LogoServer, while closed_port() gives an address that refuses
 * connections. The proxy tests pass variables through environment_of() and see from success or
 * failure which way the request went. The last two tests call proxy_settings() and reason_phrase()
 * directly.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <map>

#include "logo/http_fetch.hpp"
#include "logo/logo_command.hpp"
#include "logo/logo_server.hpp"
#include "logo/proxy_settings.hpp"
#include "logo/reason_phrase.hpp"

namespace lv::logo {
namespace {

using testing::LogoServer;

// The 12 x 3 test logo: row 0 its first 8 dots, row 1 every even dot, row 2 all 12; centred at
// (576 - 12) div 2 = 282 dots.
constexpr std::string_view pattern_logo = "1d4c1a01" "1d763000" "0200" "0300" "ff00" "aaa0" "fff0" "1d4c0000" "0a";
// The same size, all black.
constexpr std::string_view black_logo = "1d4c1a01" "1d763000" "0200" "0300" "fff0" "fff0" "fff0" "1d4c0000" "0a";

// Short limits so that the time-limit tests take a second or two, not twenty.
FetchLimits short_limits() { return {.head = std::chrono::milliseconds(1500), .body = std::chrono::milliseconds(1500)}; }

// Reports every variable as unset. As the default of rasterize() it keeps an HTTP_PROXY set on the
// test machine from diverting requests meant for the local server.
std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

// Turns a map into a lookup function, so a test can choose its variables without changing the
// process environment, which other tests share.
EnvironmentLookup environment_of(std::map<std::string, std::string> variables) {
  // The map is moved into the closure because the returned function outlives this call; a captured
  // reference would dangle.
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    // The map compares plain std::string keys and cannot search by string_view, hence the
    // temporary string.
    const auto it = variables.find(std::string(name));
    // Unset is nullopt, while a variable set to nothing comes back as an empty string. The proxy
    // tests use both.
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

// The one door to the command for this file: a test names only what differs from the defaults,
// such as a smaller body limit or a set of proxy variables.
std::expected<std::string, std::string> rasterize(const std::string& url, const EnvironmentLookup& environment = no_environment,
                                                  const FetchLimits& limits = short_limits()) {
  return rasterize_logo_from(url, limits, environment);
}

// A port on which nothing listens: bound for a moment to find it free, then released.
std::uint16_t closed_port() {
  // The socket is bound but listen() is not called, and it is closed before the port is used, so a
  // later connection is refused at once instead of running into a time limit.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing leaves sin_port at 0, which asks the system to pick a free port in bind().
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Only the system knows which port it picked, so it is read back here, in network byte order.
  // The length goes in as the size of the buffer and comes out as the size used.
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  close(fd);
  return ntohs(address.sin_port);
}

// Test names from paths: "/files/logo.png" gives "files_logo_png".
template <class Case>
std::string path_test_name(const ::testing::TestParamInfo<Case>& case_info) {
  // GoogleTest accepts only letters, digits and underscores in these names, and they must differ
  // within a suite. Two paths that differ only in punctuation would therefore clash.
  std::string name;
  // The leading slash is dropped, so a path must not be empty. The cast is needed because
  // isalnum() is undefined for negative char values.
  for (const char ch : std::string_view(case_info.param.path).substr(1)) name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
  return name;
}

// A path on the test server and the raster text it must give.
struct ServedCase {
  const char* path;
  std::string_view text;
  // GoogleTest finds this by argument lookup and prints the path for a failing case; without it
  // the struct would be shown as raw bytes, pointers included.
  friend void PrintTo(const ServedCase& c, std::ostream* os) { *os << c.path; }
};

class ServedLogo : public ::testing::TestWithParam<ServedCase> {};

// ASSERT_TRUE ends the test on an error and prints its text, so the reply is dereferenced only
// when it holds a raster.
TEST_P(ServedLogo, AnswersWithTheLogoRasterText) {
  const auto reply = rasterize(LogoServer::get().url(GetParam().path));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, GetParam().text);
}

// Every format and colour type, content types that lie, and redirects up to the allowed ten.
INSTANTIATE_TEST_SUITE_P(
    Paths, ServedLogo,
    ::testing::Values(ServedCase{"/files/logo.png", pattern_logo}, ServedCase{"/files/grey.png", pattern_logo},
                      ServedCase{"/files/interlaced.png", pattern_logo},
                      ServedCase{"/files/bilevel.png", pattern_logo}, ServedCase{"/files/grey_alpha.png", pattern_logo},
                      ServedCase{"/files/rgba.png", pattern_logo}, ServedCase{"/files/palette.png", pattern_logo},
                      ServedCase{"/files/palette_transparent.png", pattern_logo},
                      ServedCase{"/files/grey_transparent.png", pattern_logo}, ServedCase{"/files/logo.gif", pattern_logo},
                      ServedCase{"/files/transparent.gif", pattern_logo}, ServedCase{"/files/lossless.webp", pattern_logo},
                      ServedCase{"/files/lossless_alpha.webp", pattern_logo}, ServedCase{"/files/black.jpg", black_logo},
                      ServedCase{"/files/black_grey.jpg", black_logo}, ServedCase{"/files/black_cmyk.jpg", black_logo},
                      ServedCase{"/files/black_progressive.jpg", black_logo}, ServedCase{"/files/black.webp", black_logo},
                      ServedCase{"/files/animated.gif", black_logo}, ServedCase{"/files/animated.webp", black_logo},
                      ServedCase{"/lying.png", pattern_logo}, ServedCase{"/jpeg-named.png", black_logo},
                      ServedCase{"/redirect/1", pattern_logo}, ServedCase{"/redirect/10", pattern_logo},
                      ServedCase{"/redirect-absolute", pattern_logo}),
    path_test_name<ServedCase>);

// The text is compared whole, unless it ends in "...", which makes it a prefix. The prefix form is
// for decoder messages whose wording after the colon is not fixed here.
struct FailedCase {
  const char* path;
  const char* text;  // "{url}" stands for the server's address of `url_path`
  // Null means that the error names the requested address itself. It is set where a redirect chain
  // fails at a later address than the one asked for.
  const char* url_path = nullptr;
  friend void PrintTo(const FailedCase& c, std::ostream* os) { *os << c.path; }
};

class FailedLogo : public ::testing::TestWithParam<FailedCase> {};

// Expands the placeholder at run time, since the server's address is not known when the table is
// built, and then compares exactly or by prefix.
TEST_P(FailedLogo, IsRejectedWithItsText) {
  const LogoServer& server = LogoServer::get();
  const auto reply = rasterize(server.url(GetParam().path));
  ASSERT_FALSE(reply) << *reply;
  std::string expected = GetParam().text;
  // The 5 in the replacement below is the length of "{url}". Only the first placeholder is filled
  // in, which is enough for texts that name one address.
  if (const auto at = expected.find("{url}"); at != std::string::npos)
    expected.replace(at, 5, server.url(GetParam().url_path != nullptr ? GetParam().url_path : GetParam().path));
  // The three dots are cut off before comparing: "The PNG image could not be decoded: ..."
  // requires everything up to and including the space after the colon.
  if (expected.ends_with("...")) {
    EXPECT_TRUE(reply.error().starts_with(expected.substr(0, expected.size() - 3))) << reply.error();
  } else {
    EXPECT_EQ(reply.error(), expected);
  }
}

// Statuses 204 and 299 count as success, so they fail later, at the image format. A late head is
// reported as a sending error and a late body as a body error. From /redirect/11 ten redirects
// lead down to /redirect/1, whose own redirect would be the eleventh, so the error names
// /redirect/1.
INSTANTIATE_TEST_SUITE_P(
    Paths, FailedLogo,
    ::testing::Values(
        FailedCase{"/status/404", "Logo fetch failed with status 404 Not Found"},
        FailedCase{"/files/no-such-logo.png", "Logo fetch failed with status 404 Not Found"},
        FailedCase{"/status/599", "Logo fetch failed with status 599 <unknown status code>"},
        FailedCase{"/status/500", "Logo fetch failed with status 500 Internal Server Error"},
        FailedCase{"/status/302", "Logo fetch failed with status 302 Found"},  // no location to follow
        FailedCase{"/status/304", "Logo fetch failed with status 304 Not Modified"},
        FailedCase{"/status/204", "The image format could not be determined"},
        FailedCase{"/status/299", "The image format could not be determined"},
        FailedCase{"/files/logo.svg", "The image format could not be determined"},
        FailedCase{"/files/error.html", "The image format could not be determined"},
        FailedCase{"/files/logo.bmp", "The image format BMP is not supported"},
        FailedCase{"/files/huge.png", "Memory limit exceeded"},
        FailedCase{"/files/truncated.png", "The PNG image could not be decoded: ..."},
        FailedCase{"/redirect/11", "error following redirect for url ({url})", "/redirect/1"},
        FailedCase{"/redirect-loop", "error following redirect for url ({url})"},
        FailedCase{"/redirect-to-ftp", "error following redirect for url ({url})"},
        FailedCase{"/slow-head/5", "error sending request for url ({url})"},
        FailedCase{"/slow-body/5", "request or response body error for url ({url})"},
        FailedCase{"/short-body", "request or response body error for url ({url})"}),
    path_test_name<FailedCase>);

// The body of 3000000 bytes lies between the two limits, 1048576 and 4194304, so the same address
// fails once for its size and once for its content.
TEST(LogoFetch, ABodyLargerThanTheLimitIsABodyError) {
  const std::string url = LogoServer::get().url("/big-body/3000000");
  FetchLimits limits = short_limits();
  limits.max_body_bytes = 1024 * 1024;
  const auto reply = rasterize(url, no_environment, limits);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "request or response body error for url (" + url + ")");
  // Within the limit the same body is read whole and fails only in decoding.
  limits.max_body_bytes = 4 * 1024 * 1024;
  // The different error is the proof that the size limit no longer stops the download: the decoder
  // can complain only after the body has been accepted.
  const auto whole = rasterize(url, no_environment, limits);
  ASSERT_FALSE(whole);
  EXPECT_TRUE(whole.error().starts_with("The PNG image could not be decoded: ")) << whole.error();
}

// A refused connection gets the same text as a head that comes too late in FailedLogo: both end
// before a response exists.
TEST(LogoFetch, NoConnectionIsASendingError) {
  const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/logo.png";
  EXPECT_EQ(rasterize(url).error(), "error sending request for url (" + url + ")");
}

// The path is one that succeeds over plain http in ServedLogo, so the failure comes from the TLS
// handshake and not from the resource.
TEST(LogoFetch, AServerCertificateThatNoBuiltInRootSignedIsASendingError) {
  const std::string url = LogoServer::get().secure_url("/files/logo.png");
  EXPECT_EQ(rasterize(url).error(), "error sending request for url (" + url + ")");
}

// Two changes are visible in the expected text: the scheme is in lower case, and the missing path
// has become "/". The port stays as given.
TEST(LogoFetch, TheAddressInATextIsTheNormalisedOne) {
  const std::uint16_t port = closed_port();
  EXPECT_EQ(rasterize("HTTP://127.0.0.1:" + std::to_string(port)).error(),
            "error sending request for url (http://127.0.0.1:" + std::to_string(port) + "/)");
}

// An address that is refused as it stands, with the exact text for it.
struct BuilderCase {
  const char* url;
  const char* text;
  friend void PrintTo(const BuilderCase& c, std::ostream* os) { *os << c.url; }
};

class BuilderError : public ::testing::TestWithParam<BuilderCase> {};

// Needs no server: the addresses are rejected while the request is being built, so nothing has to
// listen on 127.0.0.1.
TEST_P(BuilderError, FailsBeforeAnyRequest) {
  const auto reply = rasterize(GetParam().url);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), GetParam().text);
}

// The file and ftp addresses parse but have a scheme that is not fetched, so their text can quote
// them; the others get the short text. There is no name generator here, because an empty address
// would give an empty test name, so GoogleTest numbers the cases 0 to 7.
INSTANTIATE_TEST_SUITE_P(
    Addresses, BuilderError,
    ::testing::Values(BuilderCase{"", "builder error"}, BuilderCase{"127.0.0.1/logo.png", "builder error"},
                      BuilderCase{"logo.png", "builder error"}, BuilderCase{"http://", "builder error"},
                      BuilderCase{"http://127.0.0.1/a b.png", "builder error"},
                      BuilderCase{"file:///tmp/logo.png", "builder error for url (file:///tmp/logo.png)"},
                      BuilderCase{"ftp://127.0.0.1/logo.png", "builder error for url (ftp://127.0.0.1/logo.png)"},
                      BuilderCase{"data:image/png;base64,iVBORw0KGgo=", "builder error"}));

// Success is the proof: a direct request for this host would end in a sending error.
TEST(LogoFetch, UpperCaseHttpProxyIsUsed) {
  const LogoServer& server = LogoServer::get();
  // Only the proxy can answer for this host; the name never resolves.
  const auto reply = rasterize("http://logo.invalid/logo.png", environment_of({{"HTTP_PROXY", server.url("")}}));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, pattern_logo);
}

// In each step the wrong choice leads to the closed port or to a host that does not resolve, so a
// raster comes back only if the right variable was used.
TEST(LogoFetch, LowerCaseProxyVariablesWinAndAllProxyIsTheFallback) {
  const LogoServer& server = LogoServer::get();
  const std::string dead = "http://127.0.0.1:" + std::to_string(closed_port());
  EXPECT_EQ(rasterize("http://logo.invalid/logo.png", environment_of({{"http_proxy", server.url("")}, {"HTTP_PROXY", dead}})),
            pattern_logo);
  EXPECT_EQ(rasterize("http://logo.invalid/logo.png", environment_of({{"ALL_PROXY", server.url("")}})), pattern_logo);
  // An https proxy variable does not apply to an http address.
  EXPECT_EQ(rasterize(server.url("/files/logo.png"), environment_of({{"HTTPS_PROXY", dead}, {"https_proxy", dead}})),
            pattern_logo);
}

// The same address and dead proxy are tried with and without NO_PROXY, so that the first success
// cannot come from the proxy setting being ignored.
TEST(LogoFetch, NoProxyHostsAreReachedDirectly) {
  const LogoServer& server = LogoServer::get();
  const std::string dead = "http://127.0.0.1:" + std::to_string(closed_port());
  const auto reply = rasterize(server.url("/files/logo.png"), environment_of({{"HTTP_PROXY", dead}, {"NO_PROXY", "127.0.0.1"}}));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, pattern_logo);
  // Without the exception the dead proxy is tried, which shows the proxy was in play.
  EXPECT_EQ(rasterize(server.url("/files/logo.png"), environment_of({{"HTTP_PROXY", dead}})).error(),
            "error sending request for url (" + server.url("/files/logo.png") + ")");
}

// Checks the choice of variables alone, without a request. The values are distinct, so each result
// shows which variable it came from.
TEST(ProxySettings, EachSchemeHasItsVariablesAndAllProxyIsTheFallback) {
  const auto all = environment_of({{"https_proxy", "http://a"}, {"HTTPS_PROXY", "http://b"}, {"HTTP_PROXY", "http://c"},
                                   {"ALL_PROXY", "http://d"}, {"NO_PROXY", "example.com"}});
  // Both spellings are set, and the lower-case one wins.
  EXPECT_EQ(proxy_settings("https", all).proxy, "http://a");
  EXPECT_EQ(proxy_settings("http", all).proxy, "http://c");
  EXPECT_EQ(proxy_settings("http", all).no_proxy, "example.com");
  const auto fallback = environment_of({{"all_proxy", ""}, {"ALL_PROXY", "http://d"}, {"http_proxy", ""}});
  EXPECT_EQ(proxy_settings("https", fallback).proxy, "http://d");
  EXPECT_EQ(proxy_settings("http", fallback).proxy, "http://d");
  // Having no proxy is an empty string here, not a missing value.
  EXPECT_EQ(proxy_settings("http", no_environment).proxy, "");
  EXPECT_EQ(proxy_settings("http", no_environment).no_proxy, "");
}

// 306 is reserved without a phrase of its own, 599 is not registered and 0 is no status at all. A
// missing phrase is what FailedLogo sees as "<unknown status code>" for 599.
TEST(ReasonPhrase, RegisteredCodesHaveTheirPhraseAndOthersNone) {
  EXPECT_EQ(reason_phrase(404), "Not Found");
  EXPECT_EQ(reason_phrase(200), "OK");
  EXPECT_EQ(reason_phrase(308), "Permanent Redirect");
  EXPECT_EQ(reason_phrase(451), "Unavailable For Legal Reasons");
  EXPECT_EQ(reason_phrase(511), "Network Authentication Required");
  EXPECT_EQ(reason_phrase(599), std::nullopt);
  EXPECT_EQ(reason_phrase(306), std::nullopt);
  EXPECT_EQ(reason_phrase(0), std::nullopt);
}

}  // namespace
}  // namespace lv::logo
