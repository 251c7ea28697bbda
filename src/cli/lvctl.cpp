#include "cli/lvctl.hpp"

#include <array>
#include <fstream>
#include <iostream>
#include <string>

#include "base/text.hpp"
#include "base/json_input.hpp"
#include "logo/logo_command.hpp"
#include "logo/memory_budget.hpp"
#include "printing/escpos.hpp"

namespace lv::cli {

namespace {

constexpr std::string_view usage =
    "usage:\n"
    "  lvctl invoke <command> [<args-json>]   run a native command; reply JSON on stdout\n"
    "  lvctl encode-receipt                   receipt text on stdin -> ESC/POS bytes on stdout\n"
    "  lvctl raster <image-file>              decode a local image -> logo raster text on stdout\n";

// The whole stream. (Read in chunks: GCC 12 at -O3 warns about istreambuf_iterator here.)
std::string read_all(std::istream& in, std::size_t expected_size = 0) {
  std::string data;
  data.reserve(expected_size);
  std::array<char, 65536> chunk{};
  while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0)
    data.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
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

// The same decoding and conversion as the logo command, on a local file.
int raster(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << usage;
    return 2;
  }
  std::ifstream file{std::string(args[0]), std::ios::binary};
  if (!file) {
    err << "lvctl: cannot open `" << args[0] << "`\n";
    return 2;
  }
  // The file's bytes count against the decoding's memory limit: a larger file is refused
  // unread, and a smaller one is read into a single reservation of its size.
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  if (size > static_cast<std::streamoff>(logo::decode_memory_limit)) {
    out << "Memory limit exceeded\n";
    return 1;
  }
  const std::string data = read_all(file, size > 0 ? static_cast<std::size_t>(size) : 0);
  if (file.bad()) {
    err << "lvctl: cannot read `" << args[0] << "`\n";
    return 2;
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
  err << "lvctl: unknown verb `" << verb << "`\n" << usage;
  return 2;
}

}  // namespace lv::cli
