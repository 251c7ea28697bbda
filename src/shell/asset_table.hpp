#pragma once
// The front-end files built into the program: Brotli-compressed, keyed by URL path.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "webview/app_config.hpp"

namespace lv::shell {

struct EmbeddedAsset {
  std::string_view path;                   // URL path, beginning with "/"
  std::span<const unsigned char> brotli;  // the whole file, compressed
};

struct EmbeddedAssets {
  std::span<const EmbeddedAsset> files;
  std::span<const std::string_view> script_hashes;  // "'sha256-<base64>'" of each script, uncompressed
};

// The table generated from the built front end when the program is built.
EmbeddedAssets embedded_assets();

// The content type served for a path, by its extension.
std::string_view content_type_for(std::string_view path);

Result<std::string> brotli_decompress(std::span<const unsigned char> compressed);

class AssetTable {
 public:
  explicit AssetTable(std::span<const EmbeddedAsset> files) : files_(files) {}

  // The path exactly, then with ".html", then with "/index.html"; every other path, and the
  // root, is answered with the entry document. Nothing only when even that is missing.
  std::optional<webview::Asset> lookup(std::string_view path) const;

 private:
  const EmbeddedAsset* find(std::string_view path) const;
  std::span<const EmbeddedAsset> files_;
};

}  // namespace lv::shell
