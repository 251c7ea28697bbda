/*
 * Checks the content security policy as finished text: the whole string without script hashes,
 * then the place the hashes take when there are some. The last test looks at the sources set for
 * this build and asks only that they use https.
 */
#include "shell/content_policy.hpp"

#include <gtest/gtest.h>

namespace lv::shell {
namespace {

const ConnectSources sources{.api_origin = "https://api.example.test",
                             .site_origin = "https://www.example.test",
                             .error_ingest_source = "https://*.ingest.example.test"};

TEST(ContentPolicy, TenDirectivesInOrderJoinedBySemicolonAndBlank) {
  EXPECT_EQ(content_policy(sources, {}),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob: https:; font-src 'self' data:; "
            "connect-src 'self' https://api.example.test https://www.example.test https://*.ingest.example.test; "
            "object-src 'none'; frame-src 'none'; base-uri 'self'; form-action 'none'");
}

// Hashes come with their quotes on and follow 'self' in the order given. The directives are
// joined, not ended, by semicolons, so none may close the policy.
TEST(ContentPolicy, EachScriptHashIsAddedToScriptSrcOnly) {
  const std::string hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
  const std::string policy = content_policy(sources, hashes);
  EXPECT_NE(policy.find("; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; style-src"), std::string::npos) << policy;
  // The + 1 steps over the hash's opening quote.
  EXPECT_EQ(policy.find("sha256"), policy.find("'sha256-AAA='") + 1);
  EXPECT_FALSE(policy.ends_with(";"));
}

TEST(ContentPolicy, BuildSourcesAreHttps) {
  const ConnectSources built = built_connect_sources();
  for (const std::string& source : {built.api_origin, built.site_origin, built.error_ingest_source})
    EXPECT_TRUE(source.starts_with("https://")) << source;
}

}  // namespace
}  // namespace lv::shell
