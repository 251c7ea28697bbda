/*
 * Answers requests for the embedded front end. lookup() matches the path to a stored file,
 * decompresses its Brotli data and picks the content type from the file's extension. Decompressed
 * bytes are not kept, so each request does that work again.
 */
#include "shell/asset_table.hpp"

#include <brotli/decode.h>

namespace lv::shell {

namespace {

constexpr std::string_view entry_document = "/index.html";

}  // namespace

std::string_view content_type_for(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view content_type;
  };
  static constexpr Type types[] = {
      {".html", "text/html"},        {".js", "text/javascript"},   {".mjs", "text/javascript"},
      {".css", "text/css"},          {".png", "image/png"},         {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},      {".json", "application/json"}, {".woff2", "font/woff2"},
      {".txt", "text/plain"},
  };
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The comparison is case-sensitive: a name ending in ".PNG" gets the general type at the end.
  for (const Type& type : types) {
    if (name.ends_with(type.extension)) return type.content_type;
  }
  return "application/octet-stream";
}

Result<std::string> brotli_decompress(std::span<const unsigned char> compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return fail("cannot create a Brotli decoder");
  std::string out;
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // Each pass yields at most one buffer: 40000 bytes come out as 16384, 16384 and 7232.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t buffer[16384];
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  // Truncated data ends the loop with a request for more input, so it is refused here like corrupt
  // data.
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return fail("embedded asset is not valid Brotli data");
  return out;
}

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
  for (const EmbeddedAsset& file : files_) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

std::optional<webview::Asset> AssetTable::lookup(std::string_view path) const {
  std::string key(path);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  // "/about/" is tried as "/about", "/about.html" and "/about/index.html", and then falls back to
  // the entry document, as does every unknown path.
  const EmbeddedAsset* file = key == "/" ? nullptr : find(key);
  if (file == nullptr && key != "/") file = find(key + ".html");
  if (file == nullptr && key != "/") file = find(key + "/index.html");
  if (file == nullptr) file = find(entry_document);
  if (file == nullptr) return std::nullopt;
  auto bytes = brotli_decompress(file->brotli);
  if (!bytes) return std::nullopt;
  // The type follows the file found, not the path asked for, so "/about" served from "/about.html"
  // is text/html.
  return webview::Asset{.bytes = std::move(*bytes), .content_type = std::string(content_type_for(file->path))};
}

}  // namespace lv::shell
