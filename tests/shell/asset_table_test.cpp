/*
 * Checks how a request path becomes a file's bytes and content type, using small files compressed
 * on the spot. The fixture lists its compressed texts under their paths and builds one table,
 * which its tests query through lookup. The other tests use an empty table or call
 * brotli_decompress and content_type_for directly.
 */
#include "shell/asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

namespace lv::shell {
namespace {

// Brotli takes size as the room in out and hands back the bytes it wrote, so out is cut to that
// length and no filler follows the stream.
std::vector<unsigned char> compress(std::string_view text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

class AssetTableTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared: the compressed bytes, then the list naming
  // them, then the table made from that list.
  std::vector<unsigned char> index = compress("<!doctype html><title>entry</title>");
  std::vector<unsigned char> about = compress("<p>about</p>");
  std::vector<unsigned char> docs = compress("<p>docs</p>");
  std::vector<unsigned char> script = compress(std::string(100000, 'x'));
  std::vector<EmbeddedAsset> files{{"/index.html", index},
                                   {"/about.html", about},
                                   {"/docs/index.html", docs},
                                   {"/assets/main.js", script}};
  AssetTable table{files};

  std::string served(std::string_view path) {
    auto asset = table.lookup(path);
    return asset ? asset->bytes : "<nothing>";
  }
};

TEST_F(AssetTableTest, LookupChain) {
  struct Case {
    std::string_view path;
    std::string_view served;
  };
  // /about finds /about.html, /docs and /docs/ find /docs/index.html, and paths that match no file
  // get the entry document. /About is one of those, because matching minds case.
  for (const Case& c : {Case{"/", "<!doctype html><title>entry</title>"},
                        Case{"/index.html", "<!doctype html><title>entry</title>"},
                        Case{"/about.html", "<p>about</p>"},
                        Case{"/about", "<p>about</p>"},
                        Case{"/docs", "<p>docs</p>"},
                        Case{"/docs/", "<p>docs</p>"},
                        Case{"/settings", "<!doctype html><title>entry</title>"},
                        Case{"/About", "<!doctype html><title>entry</title>"},
                        Case{"/assets/missing.js", "<!doctype html><title>entry</title>"}})
    EXPECT_EQ(served(c.path), c.served) << c.path;
}

TEST_F(AssetTableTest, LargeFilesDecompressWhole) {
  const auto asset = table.lookup("/assets/main.js");
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->bytes, std::string(100000, 'x'));
  EXPECT_EQ(asset->content_type, "text/javascript");
}

TEST_F(AssetTableTest, ContentTypeFollowsTheServedFile) {
  // By its own path /settings has no extension to go by; the type is that of /index.html, served
  // in its place.
  EXPECT_EQ(table.lookup("/settings")->content_type, "text/html");
  EXPECT_EQ(table.lookup("/about")->content_type, "text/html");
}

TEST(AssetTable, NoEntryDocumentMeansNothing) {
  const std::vector<EmbeddedAsset> none;
  EXPECT_FALSE(AssetTable(none).lookup("/"));
}

TEST(AssetTable, CorruptDataIsAnError) {
  const unsigned char junk[] = {0xff, 0xff, 0xff, 0x00, 0x12};
  EXPECT_FALSE(brotli_decompress(junk));
  // Half a stream starts out valid and then stops, so this must fail rather than return the part
  // decoded so far.
  const std::vector<unsigned char> truncated = [] {
    auto whole = compress(std::string(5000, 'a') + "tail");
    whole.resize(whole.size() / 2);
    return whole;
  }();
  EXPECT_FALSE(brotli_decompress(truncated));
}

TEST(ContentType, ByExtension) {
  struct Case {
    std::string_view path;
    std::string_view type;
  };
  // Only a dot in the last path segment counts: /html has none, and the one in /dir.js/file
  // belongs to a folder.
  for (const Case& c : {Case{"/index.html", "text/html"}, Case{"/theme-bootstrap.js", "text/javascript"},
                        Case{"/assets/index-abc.css", "text/css"}, Case{"/favicon.png", "image/png"},
                        Case{"/data.bin", "application/octet-stream"}, Case{"/html", "application/octet-stream"},
                        Case{"/dir.js/file", "application/octet-stream"}})
    EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace lv::shell
