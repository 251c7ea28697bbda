// A request for an address on the app's origin, answered from a small embedded table: only the
// app's own origin is served, only a file of the table is served, and which one follows the lookup
// rule (the path, then with ".html", then with "/index.html", else the entry document).
#include <brotli/encode.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "shell/asset_table.hpp"
#include "webview/asset_response.hpp"
#include "webview/origin.hpp"

namespace {

using namespace lv;

constexpr std::string_view app_origin = "lumenvale://localhost";
constexpr std::string_view policy = "default-src 'self'";

const std::map<std::string, std::string, std::less<>> files = {
    {"/index.html", "<!doctype html><p>entry"}, {"/about.html", "<p>about"},
    {"/docs/index.html", "<p>docs"},            {"/assets/app.js", "console.log(1)"},
    {"/assets/app.css", "p{}"},                 {"/a b/%20.txt", "spaced"},
    {"/empty.json", ""},
};

std::vector<unsigned char> brotli(std::string_view bytes) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                        reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, out.data());
  out.resize(size);
  return out;
}

struct Table {
  std::vector<std::vector<unsigned char>> compressed;
  std::vector<shell::EmbeddedAsset> entries;
  Table() {
    for (const auto& [path, bytes] : files) compressed.push_back(brotli(bytes));
    std::size_t i = 0;
    for (const auto& [path, bytes] : files) entries.push_back({.path = path, .brotli = compressed[i++]});
  }
};

// The file the lookup rule picks for a path.
std::string_view expected_file(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path != "/") {
    for (const std::string& candidate : {path, path + ".html", path + "/index.html"})
      if (files.contains(candidate)) return files.find(candidate)->first;
  }
  return "/index.html";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Table table;
  static const shell::AssetTable assets(table.entries);
  static const webview::AppContext config{.content_policy = std::string(policy),
                                          .assets = [](std::string_view path) { return assets.lookup(path); }};
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The input as a path of the table.
  const auto asset = assets.lookup(input);
  LV_FUZZ_CHECK(asset.has_value());
  const std::string_view file = expected_file(std::string(input));
  LV_FUZZ_CHECK(asset->bytes == files.find(file)->second);
  LV_FUZZ_CHECK(asset->content_type == shell::content_type_for(file));

  // The input as an address the engine asks for.
  const webview::AssetResponse response = webview::asset_response(config, app_origin, input);
  if (webview::origin_of(input) != app_origin) {
    LV_FUZZ_CHECK(response.status == 404 && response.body.empty() && response.headers.empty());
    return 0;
  }
  const std::string path = webview::path_of(input);
  LV_FUZZ_CHECK(path.starts_with('/') && input.find(path) != std::string_view::npos);
  const std::string_view served = expected_file(path);
  LV_FUZZ_CHECK(response.status == 200 && response.body == files.find(served)->second);
  LV_FUZZ_CHECK(response.headers.front().second == shell::content_type_for(served));
  const bool html = served.ends_with(".html");
  LV_FUZZ_CHECK(response.headers.size() == (html ? 2U : 1U));
  if (html) LV_FUZZ_CHECK(response.headers.back() == (std::pair<std::string, std::string>("Content-Security-Policy", std::string(policy))));
  return 0;
}
