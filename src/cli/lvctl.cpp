#include "cli/lvctl.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "base/json_input.hpp"
#include "base/semantic_version.hpp"
#include "base/text.hpp"
#include "cli/diagnostics.hpp"
#include "logo/logo_command.hpp"
#include "logo/memory_budget.hpp"
#include "printing/escpos.hpp"
#include "shell/app_identity.hpp"

namespace lv::cli {

namespace {

// What a verb is handed: its own arguments (the verb's name and the help and version options
// left out) and the streams.
struct VerbCall {
  std::span<const std::string_view> args;
  const bridge::Dispatcher& dispatcher;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

struct Verb {
  std::string_view name;
  std::string_view synopsis;  // the arguments, as the usage shows them
  std::string_view summary;   // one line
  std::string_view details;   // what `lvctl <verb> --help` adds: arguments, output, exit status
  int (*run)(const VerbCall&);
};

int invoke(const VerbCall& call);
int encode_receipt(const VerbCall& call);
int raster(const VerbCall& call);
int diagnose(const VerbCall& call);

// The native commands that `invoke` runs, with their arguments (one JSON object).
constexpr std::string_view commands =
    "commands of invoke and their arguments:\n"
    "  lv_app_info                  {}\n"
    "  lv_list_printers             {}\n"
    "  lv_print_html                {\"request\":{\"printer_id\":\"...\",\"html\":\"...\",\"text\":\"...\",\n"
    "                                \"width_mm\":80,\"job_name\":\"...\"}}   (text and width_mm may be left out)\n"
    "  lv_rasterize_receipt_logo    {\"url\":\"https://...\"}\n";

// A new verb is one row here and one function.
constexpr std::array verbs{
    Verb{"invoke", "<command> [<args-json>]", "run a native command; its reply as JSON on standard output",
         "exit status: 0 the reply on standard output; 1 the command failed: a reply with \"ok\":false\n"
         "(on standard output, its message on standard error) or a rejection (the message as a JSON\n"
         "string on standard error); 2 the command is not handled or the arguments are not one JSON object.\n",
         invoke},
    Verb{"encode-receipt", "", "receipt text (UTF-8) on standard input -> ESC/POS bytes on standard output",
         "exit status: 0 the bytes written; 2 the text is not valid UTF-8.\n", encode_receipt},
    Verb{"raster", "<image-file>", "decode a local image -> logo raster text on standard output",
         "A file name that starts with '-' follows \"--\": lvctl raster -- -logo.png\n"
         "exit status: 0 the raster text written; 1 the file cannot be read or decoded (the reason on\n"
         "standard error).\n",
         raster},
    Verb{"diagnose", "[<archive-file>]", "write the diagnostics archive for support; its name on standard output",
         "One tar file (default lumenvale-diagnostics-<date>-<time>.tar in the current folder; an existing\n"
         "file is never replaced): the versions, the operating system (and the WebView2 runtime on\n"
         "Windows), the printers with their state and settings, and the newest lines of the app's log.\n"
         "Nothing of the pages' stores or web storage.\n"
         "exit status: 0 written; 1 the file could not be written.\n",
         diagnose},
};

// Every verb, the options and the exit statuses that hold for all of them.
void write_usage(std::ostream& out) {
  out << "usage: lvctl <verb> [<arguments>]\n       lvctl --help | --version\n\nverbs:\n";
  std::size_t width = 0;
  for (const Verb& verb : verbs) width = std::max(width, verb.name.size() + 1 + verb.synopsis.size());
  for (const Verb& verb : verbs) {
    std::string head(verb.name);
    if (!verb.synopsis.empty()) head.append(" ").append(verb.synopsis);
    out << "  " << head << std::string(width + 2 - head.size(), ' ') << verb.summary << '\n';
  }
  out << "  help [<verb>]" << std::string(width + 2 >= 13 ? width + 2 - 13 : 1, ' ') << "this text, or one verb's\n"
      << '\n' << commands << "\n--help (-h) and --version are understood after any verb.\n"
      << "exit status: 0 done; 1 the command or the work failed; 2 bad usage or input;\n"
      << "3 the output could not be written (standard output closed or full).\n"
      << "`lvctl <verb> --help` says more about one verb.\n";
}

void write_verb_help(const Verb& verb, std::ostream& out) {
  out << "usage: lvctl " << verb.name << (verb.synopsis.empty() ? "" : " ") << verb.synopsis << "\n\n"
      << verb.summary << "\n\n"
      << (verb.run == invoke ? commands : "") << verb.details;
}

const Verb* find_verb(std::string_view name) {
  const auto it = std::ranges::find(verbs, name, &Verb::name);
  return it == verbs.end() ? nullptr : &*it;
}

constexpr int exit_failed = 1;
constexpr int exit_usage = 2;
constexpr int exit_unwritten = 3;

int bad_usage(const Verb& verb, std::ostream& err) {
  err << "usage: lvctl " << verb.name << (verb.synopsis.empty() ? "" : " ") << verb.synopsis
      << "\n(lvctl " << verb.name << " --help says more)\n";
  return exit_usage;
}

// The output is the point of every verb: when it cannot be written (standard output closed, a full
// disk, a reader gone) the run fails, whatever the command did.
int finish(std::ostream& out, std::ostream& err, int code) {
  out.flush();
  if (out) return code;
  err << "lvctl: the output could not be written (standard output closed or full)\n";
  return exit_unwritten;
}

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

// Why an argument text is not one JSON object, in the words a technician needs to mend it.
std::string argument_problem(std::string_view text) {
  if (!nests_within(text, max_json_depth))
    return "the arguments must be nested at most " + std::to_string(max_json_depth) +
           " levels deep (arrays and objects)";
  auto parsed = parse_json(text);
  if (!parsed) return "the arguments `" + quote_prefix(text) + "` are not JSON";
  return "the arguments must be one JSON object, not " + std::string(parsed->type_name()) + " `" +
         quote_prefix(text) + "`";
}

// A reply that reports a failure in itself ({"ok":false,...}), and the message it carries.
std::optional<std::string> reported_failure(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  const auto ok = reply.find("ok");
  if (ok == reply.end() || !ok->is_boolean() || ok->get<bool>()) return std::nullopt;
  const auto message = reply.find("error_message");
  return message != reply.end() && message->is_string() ? message->get<std::string>() : std::string("no reason given");
}

int invoke(const VerbCall& call) {
  if (call.args.empty() || call.args.size() > 2) return bad_usage(*find_verb("invoke"), call.err);
  const std::string_view command = call.args[0];
  Json arguments = Json::object();
  if (call.args.size() == 2) {
    auto parsed = parse_json(call.args[1]);
    if (!parsed || !parsed->is_object()) {
      call.err << "lvctl: " << argument_problem(call.args[1]) << "; for example {\"url\":\"https://...\"}\n";
      return exit_usage;
    }
    arguments = std::move(*parsed);
  }
  const auto reply = call.dispatcher.dispatch(command, arguments, shell::app_handle());
  if (!reply) {
    call.err << "lvctl: command `" << quote_prefix(command) << "` is not handled (lvctl invoke --help lists them)\n";
    return exit_usage;
  }
  if (!*reply) {
    call.err << dump(Json(reply->error())) << '\n';
    return exit_failed;
  }
  call.out << dump(**reply) << '\n';
  if (auto failure = reported_failure(**reply)) {
    call.err << "lvctl: " << quote_prefix(command) << " failed: " << *failure << '\n';
    return finish(call.out, call.err, exit_failed);
  }
  return finish(call.out, call.err, 0);
}

int encode_receipt(const VerbCall& call) {
  if (!call.args.empty()) return bad_usage(*find_verb("encode-receipt"), call.err);
  const std::string text = read_all(call.in);
  if (!text::is_valid_utf8(text)) {
    call.err << "lvctl: the receipt text on standard input is not valid UTF-8\n";
    return exit_usage;
  }
  const Bytes bytes = printing::encode_receipt(text);
  call.out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return finish(call.out, call.err, 0);
}

// The same decoding and conversion as the logo command, on a local file.
int raster(const VerbCall& call) {
  const bool separated = !call.args.empty() && call.args[0] == "--";
  const auto args = call.args.subspan(separated ? 1 : 0);
  if (args.size() != 1 || (!separated && args[0].starts_with('-'))) return bad_usage(*find_verb("raster"), call.err);
  const std::string_view name = args[0];
  std::ifstream file{std::string(name), std::ios::binary};
  if (!file) {
    call.err << "lvctl: cannot open `" << name << "`\n";
    return exit_failed;
  }
  // The file's bytes count against the decoding's memory limit: a larger file is refused
  // unread, and a smaller one is read into a single reservation of its size.
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  if (size > static_cast<std::streamoff>(logo::decode_memory_limit)) {
    call.err << "Memory limit exceeded\n";
    return exit_failed;
  }
  const std::string data = read_all(file, size > 0 ? static_cast<std::size_t>(size) : 0);
  if (file.bad()) {
    call.err << "lvctl: cannot read `" << name << "`\n";
    return exit_failed;
  }
  const auto text = logo::rasterize_image(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  if (!text) {
    call.err << text.error() << '\n';
    return exit_failed;
  }
  call.out << *text << '\n';
  return finish(call.out, call.err, 0);
}

// The file is written whole or not at all: it is sent to someone who cannot ask what is missing.
int diagnose(const VerbCall& call) {
  if (call.args.size() > 1 || (!call.args.empty() && call.args[0].starts_with('-')))
    return bad_usage(*find_verb("diagnose"), call.err);
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  std::string name;
  if (call.args.empty()) {
    const auto day = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{now - day};
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "lumenvale-diagnostics-%04d%02u%02u-%02d%02d%02d.tar",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    name = text.data();
  } else {
    name = call.args[0];
  }
  const std::filesystem::path path = platform::text_path(name);
  std::error_code unknown;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, unknown))) {
    call.err << "lvctl: `" << name << "` exists already; name another file\n";
    return exit_failed;
  }
  const std::string archive =
      diagnostics_archive(call.dispatcher, platform::system_platform(), now.time_since_epoch().count());
  std::ofstream file(path, std::ios::binary);
  file.write(archive.data(), static_cast<std::streamsize>(archive.size()));
  file.close();
  if (!file) {
    std::filesystem::remove(path, unknown);
    call.err << "lvctl: cannot write `" << name << "`\n";
    return exit_failed;
  }
  call.out << name << '\n';
  return finish(call.out, call.err, 0);
}

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

int lvctl_main(std::span<const std::string_view> args, const bridge::Dispatcher& dispatcher, std::istream& in,
               std::ostream& out, std::ostream& err) {
  // The options before "--" (past it every argument is the verb's own).
  const auto options_end = std::ranges::find(args, std::string_view("--"));
  const std::span<const std::string_view> options(args.begin(), options_end);
  const bool help = std::ranges::any_of(options, is_help) || (!args.empty() && args[0] == "help");
  const bool version = std::ranges::find(options, std::string_view("--version")) != options.end();

  const Verb* verb = nullptr;
  if (!args.empty() && !args[0].starts_with('-')) {
    const std::string_view name = args[0] == "help" && args.size() > 1 ? args[1] : args[0];
    verb = find_verb(name);
    if (verb == nullptr && name != "help") {
      err << "lvctl: unknown verb `" << quote_prefix(name) << "`\n\n";
      write_usage(err);
      return exit_usage;
    }
  }
  if (help) {
    if (verb != nullptr)
      write_verb_help(*verb, out);
    else
      write_usage(out);
    return finish(out, err, 0);
  }
  if (version) {
    out << "lvctl (" << shell::product_name << ") " << to_string(shell::app_handle().version) << '\n';
    return finish(out, err, 0);
  }
  if (verb == nullptr) {
    if (!args.empty()) err << "lvctl: unknown option `" << quote_prefix(args[0]) << "`\n\n";
    write_usage(err);
    return exit_usage;
  }
  return verb->run({.args = args.subspan(1), .dispatcher = dispatcher, .in = in, .out = out, .err = err});
}

}  // namespace lv::cli
