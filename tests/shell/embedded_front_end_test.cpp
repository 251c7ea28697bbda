// The front end built into the program, as the application serves it: the files compressed on
// the build machine come back whole, and the application's policy admits the scripts it carries.
#include <gtest/gtest.h>

#include "shell/app_context.hpp"
#include "shell/asset_table.hpp"

namespace lv::shell {
namespace {

TEST(EmbeddedFrontEnd, EveryFileDecompresses) {
  const EmbeddedAssets embedded = embedded_assets();
  ASSERT_FALSE(embedded.files.empty());
  for (const EmbeddedAsset& file : embedded.files) {
    const auto bytes = brotli_decompress(file.brotli);
    ASSERT_TRUE(bytes) << file.path << ": " << bytes.error().text;
    EXPECT_FALSE(bytes->empty()) << file.path;
  }
}

TEST(EmbeddedFrontEnd, TheAppServesTheEntryDocumentAndAdmitsEveryEmbeddedScript) {
  const webview::AppContext context = build_app_context();
  const auto root = context.assets("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->content_type, "text/html");
  EXPECT_NE(root->bytes.find("<title>Lumenvale</title>"), std::string::npos);
  const EmbeddedAssets embedded = embedded_assets();
  ASSERT_FALSE(embedded.script_hashes.empty());
  for (std::string_view hash : embedded.script_hashes)
    EXPECT_NE(context.content_policy.find(hash), std::string::npos) << hash;
}

}  // namespace
}  // namespace lv::shell
