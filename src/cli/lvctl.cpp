#include "cli/lvctl.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <system_error>

#include "base/text.hpp"
#include "base/json_input.hpp"
#include "cli/logo_cache_verb.hpp"
#include "logo/logo_command.hpp"
#include "logo/http_fetch.hpp"
#include "platform/platform.hpp"
#include "printing/escpos.hpp"

namespace lv::cli {

namespace {

constexpr std::string_view usage =
    "usage:\n"
    "  lvctl invoke <command> [<args-json>]   run a native command; reply JSON on stdout\n"
    "  lvctl encode-receipt                   receipt text on stdin -> ESC/POS bytes on stdout\n"
    "  lvctl raster <image-file>              decode a local image -> logo raster text on stdout\n"
    "  lvctl logo-cache list|clear            the cached logo rasters: list them, or remove them all\n";

// The whole stream, or its first limit + 1 bytes when it is longer than `limit`. (Read in chunks:
// GCC 12 at -O3 warns about istreambuf_iterator here.)
std::string read_all(std::istream& in, std::size_t expected_size = 0,
                     std::size_t limit = std::numeric_limits<std::size_t>::max() - 1) {
  std::string data;
  data.reserve(expected_size);
  std::array<char, 65536> chunk{};
  while (data.size() <= limit && (in.read(chunk.data(), chunk.size()) || in.gcount() > 0))
    data.append(chunk.data(), std::min(static_cast<std::size_t>(in.gcount()), limit + 1 - data.size()));
  return data;
}

// Text that is not valid UTF-8 is written with U+FFFD instead of failing the reply.
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int invoke(std::span<const std::string_view> args, const bridge::Dispatcher& dispatcher, std::ostream& out,
           std::ostream& err) {
  if (args.empty() || args.size() > 2) {
    err << usage;
    return 2;
  }
  const std::string_view command = args[0];
  Json arguments = Json::object();
  if (args.size() == 2) {
    auto parsed = parse_json(args[1]);
    if (!parsed || !parsed->is_object()) {
      err << "lvctl: the arguments must be one JSON object nested at most " << max_json_depth
          << " levels deep, such as {\"url\":\"https://...\"}\n";
      return 2;
    }
    arguments = std::move(*parsed);
  }
  const auto reply = dispatcher.dispatch(command, arguments);
  if (!reply) {
    err << "lvctl: command `" << quote_prefix(command) << "` is not handled\n";
    return 2;
  }
  if (!*reply) {
    out << dump(Json(reply->error())) << '\n';
    return 1;
  }
  out << dump(**reply) << '\n';
  return 0;
}

int encode_receipt(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (!args.empty()) {
    err << usage;
    return 2;
  }
  const std::string text = read_all(in);
  if (!text::is_valid_utf8(text)) {
    err << "lvctl: the receipt text on standard input is not valid UTF-8\n";
    return 2;
  }
  const Bytes bytes = printing::encode_receipt(text);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  return out ? 0 : 2;
}

// The same decoding and conversion as the logo command, on a local file. Only a regular file is
// read (a device such as /dev/zero, or a FIFO, never ends or never starts), and only as many bytes
// as a download may bring: its bytes count against the decoding's memory limit, so a larger file
// is refused, unread when its size says so, and one that grows while it is read stops there.
int raster(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << usage;
    return 2;
  }
  const std::filesystem::path path = platform::text_path(args[0]);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) {
    err << "lvctl: cannot open `" << args[0] << "`\n";
    return 2;
  }
  if (!std::filesystem::is_regular_file(status)) {
    err << "lvctl: `" << args[0] << "` is not a regular file; give an image file\n";
    return 2;
  }
  const std::size_t limit = logo::FetchLimits{}.max_body_bytes;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > limit) {
    out << "Memory limit exceeded\n";
    return 1;
  }
  std::ifstream file{path, std::ios::binary};
  if (!file) {
    err << "lvctl: cannot open `" << args[0] << "`\n";
    return 2;
  }
  const std::string data = read_all(file, error ? 0 : static_cast<std::size_t>(size), limit);
  if (file.bad()) {
    err << "lvctl: cannot read `" << args[0] << "`\n";
    return 2;
  }
  if (data.size() > limit) {
    out << "Memory limit exceeded\n";
    return 1;
  }
  const auto text = logo::rasterize_image(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  if (!text) {
    out << text.error() << '\n';
    return 1;
  }
  out << *text << '\n';
  return 0;
}

}  // namespace

int lvctl_main(std::span<const std::string_view> args, const bridge::Dispatcher& dispatcher, std::istream& in,
               std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << usage;
    return 2;
  }
  const std::string_view verb = args[0];
  const auto rest = args.subspan(1);
  if (verb == "invoke") return invoke(rest, dispatcher, out, err);
  if (verb == "encode-receipt") return encode_receipt(rest, in, out, err);
  if (verb == "raster") return raster(rest, out, err);
  if (verb == "logo-cache") return logo_cache_verb(rest, out, err);
  err << "lvctl: unknown verb `" << verb << "`\n" << usage;
  return 2;
}

}  // namespace lv::cli
