#include "cli/lvctl.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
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
#include "printing/printer_settings.hpp"

namespace lv::cli {

namespace {

constexpr std::string_view usage =
    "usage:\n"
    "  lvctl invoke <command> [<args-json>]   run a native command; reply JSON on stdout\n"
    "  lvctl encode-receipt [--charset NAME] [--table-number N]\n"
    "                                         receipt text on stdin -> ESC/POS bytes on stdout; NAME one of\n"
    "                                         as-sent (default), cp437, cp850, cp852, cp858, cp866, cp1252, utf-8\n"
    "  lvctl raster <image-file>              decode a local image -> logo raster text on stdout\n"
    "  lvctl printer-settings [show <printer-id>]\n"
    "                                         the settings of every printer that has any, or of one\n"
    "  lvctl printer-settings set <printer-id> [--route automatic|receipt|document|virtual_document]\n"
    "                        [--width 58|80] [--charset NAME] [--table-number N]\n"
    "  lvctl printer-settings reset <printer-id>\n"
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

// A reply of the dispatcher as lvctl writes it: the JSON on stdout (exit 0), or the rejection as a
// JSON string (exit 1).
int write_reply(const Reply& reply, std::ostream& out) {
  if (!reply) {
    out << dump(Json(reply.error())) << '\n';
    return 1;
  }
  out << dump(*reply) << '\n';
  return 0;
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
  return write_reply(*reply, out);
}

// "--name value" options, each at most once and each one of `known`; nothing when the arguments
// are not such pairs.
std::optional<std::map<std::string_view, std::string_view>> options(std::span<const std::string_view> args,
                                                                    std::initializer_list<std::string_view> known) {
  std::map<std::string_view, std::string_view> found;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size() || std::ranges::find(known, args[i]) == known.end()) return std::nullopt;
    if (!found.emplace(args[i], args[i + 1]).second) return std::nullopt;
  }
  return found;
}

std::optional<std::uint8_t> table_number(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

int encode_receipt(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err) {
  const auto given = options(args, {"--charset", "--table-number"});
  if (!given) {
    err << usage;
    return 2;
  }
  printing::ReceiptCharset charset;
  if (const auto it = given->find("--charset"); it != given->end()) {
    const auto set = printing::character_set_named(it->second);
    if (!set) {
      err << "lvctl: unknown character set `" << quote_prefix(it->second) << "`\n" << usage;
      return 2;
    }
    charset = printing::with_common_number(*set);
  }
  if (const auto it = given->find("--table-number"); it != given->end()) {
    const auto number = table_number(it->second);
    if (!number || !printing::code_page_of(charset.set)) {
      err << "lvctl: --table-number takes a number from 0 to 255, with a code page's --charset\n";
      return 2;
    }
    charset.table_number = *number;
  }
  const std::string text = read_all(in);
  if (!text::is_valid_utf8(text)) {
    err << "lvctl: the receipt text on standard input is not valid UTF-8\n";
    return 2;
  }
  const printing::EncodedReceipt encoded = printing::encode_receipt(text, charset);
  out.write(reinterpret_cast<const char*>(encoded.bytes.data()), static_cast<std::streamsize>(encoded.bytes.size()));
  out.flush();
  if (encoded.replaced != 0)
    err << "lvctl: " << encoded.replaced << " character(s) that " << printing::character_set_name(charset.set)
        << " cannot hold were sent as \"?\"\n";
  return out ? 0 : 2;
}

// The printer settings through the same commands the console uses.
int printer_settings(std::span<const std::string_view> args, const bridge::Dispatcher& dispatcher, std::ostream& out,
                     std::ostream& err) {
  const auto call = [&](std::string_view command, Json arguments) {
    return *dispatcher.dispatch(command, arguments);
  };
  if (args.empty()) {
    const Reply all = call("lv_get_printer_settings", Json::object());
    if (!all) return write_reply(all, out);
    for (const Json& record : *all) out << dump(record) << '\n';
    return 0;
  }
  const std::string_view action = args[0];
  if (args.size() < 2 || (action != "show" && action != "set" && action != "reset") ||
      (action != "set" && args.size() != 2)) {
    err << usage;
    return 2;
  }
  const std::string printer_id(args[1]);
  Reply current = call("lv_get_printer_settings", Json{{"printer_ids", Json::array({printer_id})}});
  if (!current) return write_reply(current, out);
  if (action == "show") return write_reply(Reply((*current)[0]), out);

  Json settings = to_json(printing::PrinterSettings{});
  if (action == "set") {
    const auto given = options(args.subspan(2), {"--route", "--width", "--charset", "--table-number"});
    if (!given || given->empty()) {
      err << usage;
      return 2;
    }
    for (const char* key : {"route", "width_mm", "charset", "table_number"}) settings[key] = (*current)[0][key];
    for (const auto& [option, value] : *given) {
      if (option == "--route") settings["route"] = value;
      if (option == "--width") settings["width_mm"] = value == "58" ? Json(58) : value == "80" ? Json(80) : Json(value);
      if (option == "--charset") {
        settings["charset"] = value;
        // A new code page takes its common number unless one is given.
        const auto set = printing::character_set_named(value);
        settings["table_number"] = set && printing::code_page_of(*set) ? Json(printing::common_table_number(*set)) : Json(nullptr);
      }
    }
    if (const auto it = given->find("--table-number"); it != given->end())
      settings["table_number"] = table_number(it->second) ? Json(*table_number(it->second)) : Json(it->second);
  }
  return write_reply(call("lv_set_printer_settings", Json{{"printer_id", printer_id}, {"settings", settings}}), out);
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
  if (verb == "printer-settings") return printer_settings(rest, dispatcher, out, err);
  err << "lvctl: unknown verb `" << verb << "`\n" << usage;
  return 2;
}

}  // namespace lv::cli
