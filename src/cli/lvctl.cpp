/*
 * Runs the lvctl command line. lvctl_main settles help, version and unknown verbs, then calls the
 * function in the verb's table row with the remaining arguments, the dispatcher and the streams.
 * Some verbs run native commands through the dispatcher, others call the printing, logo and
 * diagnostics code directly. Results go to out and messages to err, and the returned number is the
 * exit status. A verb that has written its result ends in finish, which flushes out and turns a
 * failed write into status 3.
 */
#include "cli/lvctl.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "base/json_input.hpp"
#include "base/semantic_version.hpp"
#include "base/text.hpp"
#include "cli/diagnostics.hpp"
#include "cli/logo_cache_verb.hpp"
#include "logo/http_fetch.hpp"
#include "logo/logo_command.hpp"
#include "platform/platform.hpp"
#include "printing/escpos.hpp"
#include "printing/printer_settings.hpp"
#include "shell/app_identity.hpp"

namespace lv::cli {

namespace {

// Declared ahead because the two types need each other: a call refers to its row, and the row's
// function takes a call.
struct Verb;

// What a verb is handed: its row, its own arguments (the verb's name and the help and version
// options left out) and the streams.
struct VerbCall {
  const Verb& verb;
  // Views into the arguments given to lvctl_main, whose text has to outlive the call.
  std::span<const std::string_view> args;
  const bridge::Dispatcher& dispatcher;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

// One row of the table below. It holds views of string literals and a plain function pointer,
// which lets the table be constexpr.
struct Verb {
  std::string_view name;
  std::string_view synopsis;  // the arguments, as the usage shows them
  std::string_view summary;   // one line
  std::string_view details;   // what `lvctl <verb> --help` adds: arguments, output, exit status
  int (*run)(const VerbCall&);
};

// Declared here because the table names these functions before their bodies appear.
int invoke(const VerbCall& call);
int encode_receipt(const VerbCall& call);
int raster(const VerbCall& call);
int printer_settings(const VerbCall& call);
int logo_cache(const VerbCall& call);
int diagnose(const VerbCall& call);

// The native commands that `invoke` runs, with their arguments (one JSON object).
constexpr std::string_view commands =
    "commands of invoke and their arguments:\n"
    "  lv_app_info                  {}\n"
    "  lv_list_printers             {}\n"
    "  lv_print_html                {\"request\":{\"printer_id\":\"...\",\"html\":\"...\",\"text\":\"...\",\n"
    "                                \"width_mm\":80,\"job_name\":\"...\"}}   (text and width_mm may be left out)\n"
    "  lv_rasterize_receipt_logo    {\"url\":\"https://...\"}\n"
    "  lv_get_printer_settings      {\"printer_ids\":[\"...\"]}   (without printer_ids: every printer with settings)\n"
    "  lv_set_printer_settings      {\"printer_id\":\"...\",\"settings\":{\"route\":\"automatic\",\"width_mm\":80,\n"
    "                                \"charset\":\"as-sent\",\"table_number\":null}}\n"
    "  lv_preview_receipt           {\"text\":\"...\",\"charset\":\"cp858\"}\n";

// Kept by hand, and repeated in the details of encode-receipt: a new character set has to be added
// in both places.
constexpr std::string_view charset_names = "as-sent (default), cp437, cp850, cp852, cp858, cp866, cp1252, utf-8";

// A new verb is one row here and one function.
constexpr std::array verbs{
    Verb{"invoke", "<command> [<args-json>]", "run a native command; its reply as JSON on standard output",
         "exit status: 0 the reply on standard output; 1 the command failed: a reply with \"ok\":false\n"
         "(on standard output, its message on standard error) or a rejection (the message as a JSON\n"
         "string on standard error); 2 the command is not handled or the arguments are not one JSON object.\n",
         invoke},
    Verb{"encode-receipt", "[--charset NAME] [--table-number N]",
         "receipt text (UTF-8) on standard input -> ESC/POS bytes on standard output",
         "NAME is one of as-sent (default), cp437, cp850, cp852, cp858, cp866, cp1252, utf-8: the set is\n"
         "selected after the preamble and each line converted into it; what it cannot hold is sent as \"?\"\n"
         "and counted on standard error. --table-number gives a code page's ESC t number where the\n"
         "printer's maker numbers it differently.\n"
         "exit status: 0 the bytes written; 2 bad options or text that is not valid UTF-8.\n",
         encode_receipt},
    Verb{"raster", "<image-file>", "decode a local image -> logo raster text on standard output",
         "Under the same limits as a downloaded logo. A file name that starts with '-' follows \"--\":\n"
         "lvctl raster -- -logo.png\n"
         "exit status: 0 the raster text written; 1 the file cannot be read or decoded (the reason on\n"
         "standard error); 2 the path is not a regular file (a device, a FIFO, a folder).\n",
         raster},
    Verb{"printer-settings", "[show|set|reset <printer-id> [<options>]]",
         "the technician's per-printer settings: route, paper width, character set",
         "Without arguments: the settings of every printer that has any, one JSON record a line.\n"
         "show <printer-id>: one printer's record. reset <printer-id>: back to the defaults.\n"
         "set <printer-id> with any of --route automatic|receipt|document|virtual_document,\n"
         "--width 58|80, --charset NAME, --table-number N: the options not given keep their values.\n"
         "The settings hold for every user of the machine, or for this user where the machine's file\n"
         "cannot be written.\n"
         "exit status: 0 the record(s) on standard output; 1 refused (the reason as a JSON string on\n"
         "standard error); 2 bad usage.\n",
         printer_settings},
    Verb{"logo-cache", "list|clear", "the cached logo rasters: list them, or remove them all",
         "list: a header line, then one tab-separated line an entry, most recently used first: when it\n"
         "was last used, until when it answers without asking the server (\"-\": the next call asks),\n"
         "its size in bytes and its address. clear: removes every entry and says how many.\n"
         "exit status: 0 done; 1 the cache's folder could not be read or changed; 2 bad usage.\n",
         logo_cache},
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
  // Each verb with its arguments, and what it does on the line below.
  const auto line = [&out](std::string_view head, std::string_view summary) {
    out << "  " << head << "\n      " << summary << '\n';
  };
  for (const Verb& verb : verbs) {
    std::string head(verb.name);
    if (!verb.synopsis.empty()) head.append(" ").append(verb.synopsis);
    line(head, verb.summary);
  }
  line("help [<verb>]", "this text, or one verb's");
  out << '\n' << commands << "\ncharacter sets (NAME): " << charset_names << "\n\n"
      << "--help (-h) and --version are understood after any verb.\n"
      << "exit status: 0 done; 1 the command or the work failed; 2 bad usage or input;\n"
      << "3 the output could not be written (standard output closed or full).\n"
      << "`lvctl <verb> --help` says more about one verb.\n";
}

// The list of native commands is shown for invoke alone, which is recognised by its function and
// not by its name.
void write_verb_help(const Verb& verb, std::ostream& out) {
  out << "usage: lvctl " << verb.name << (verb.synopsis.empty() ? "" : " ") << verb.synopsis << "\n\n"
      << verb.summary << "\n\n"
      << (verb.run == invoke ? commands : "") << verb.details;
}

// Gives nullptr for an unknown name. The pointer stays valid for the whole run, because the table
// has static storage.
const Verb* find_verb(std::string_view name) {
  const auto it = std::ranges::find(verbs, name, &Verb::name);
  return it == verbs.end() ? nullptr : &*it;
}

// Scripts depend on these numbers, and the help texts above state them in words; change both
// together.
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;
constexpr int exit_unwritten = 3;

// Returns the status as well, so that a verb can end with `return bad_usage(call)`. The usage goes
// to standard error, which keeps standard output free for results.
int bad_usage(const VerbCall& call) {
  const Verb& verb = call.verb;
  call.err << "usage: lvctl " << verb.name << (verb.synopsis.empty() ? "" : " ") << verb.synopsis
      << "\n(lvctl " << verb.name << " --help says more)\n";
  return exit_usage;
}

// The output is the point of every verb: when it cannot be written (standard output closed, a full
// disk, a reader gone) the run fails, whatever the command did.
int finish(std::ostream& out, std::ostream& err, int code) {
  // Buffered output may fail only when it is flushed, so the stream is tested after that. A failed
  // write outranks the code handed in: even a 1 becomes 3.
  out.flush();
  if (out) return code;
  err << "lvctl: the output could not be written (standard output closed or full)\n";
  return exit_unwritten;
}

// The whole stream, or its first limit + 1 bytes when it is longer than `limit`. (Read in chunks:
// GCC 12 at -O3 warns about istreambuf_iterator here.)
std::string read_all(std::istream& in, std::size_t expected_size = 0,
                     std::size_t limit = std::numeric_limits<std::size_t>::max() - 1) {
  std::string data;
  data.reserve(expected_size);
  std::array<char, 65536> chunk{};
  // The last, short read sets the fail state although it brought bytes, so gcount is asked as
  // well. The append is cut at limit + 1: with a limit of 10 and a full chunk, 11 bytes are kept,
  // and the caller sees from the size that there was more. The default limit is one below the
  // largest size_t, or limit + 1 would wrap to 0.
  while (data.size() <= limit && (in.read(chunk.data(), chunk.size()) || in.gcount() > 0))
    data.append(chunk.data(), std::min(static_cast<std::size_t>(in.gcount()), limit + 1 - data.size()));
  return data;
}

// Text that is not valid UTF-8 is written with U+FFFD instead of failing the reply.
std::string dump(const Json& value) {
  // The indent of -1 keeps a value on one line, which the listing of one record a line counts on.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A reply of the dispatcher as lvctl writes it: the JSON on standard output (exit 0), or the
// rejection as a JSON string on standard error (exit 1).
int write_reply(const Reply& reply, const VerbCall& call) {
  // A rejection writes nothing to standard output, so finish has nothing to test here.
  if (!reply) {
    call.err << dump(Json(reply.error())) << '\n';
    return exit_failed;
  }
  call.out << dump(*reply) << '\n';
  return finish(call.out, call.err, 0);
}

// Why an argument text is not one JSON object, in the words a technician needs to mend it.
std::string argument_problem(std::string_view text) {
  // For a text that invoke has already refused. The depth is asked first, so that nesting too deep
  // is named as such and not as bad JSON. What parses after that has the wrong type: [1] is told
  // that it is "not array `[1]`".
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
  // Only an object whose "ok" is the boolean false counts as a failure. Lists, settings records
  // and other replies without that key pass as successes.
  if (!reply.is_object()) return std::nullopt;
  const auto ok = reply.find("ok");
  if (ok == reply.end() || !ok->is_boolean() || ok->get<bool>()) return std::nullopt;
  const auto message = reply.find("error_message");
  // A failure whose message is missing or null still gets a text, so the caller can tell it from
  // nullopt.
  return message != reply.end() && message->is_string() ? message->get<std::string>() : std::string("no reason given");
}

int invoke(const VerbCall& call) {
  if (call.args.empty() || call.args.size() > 2) return bad_usage(call);
  const std::string_view command = call.args[0];
  // Stands when no arguments are given: `lvctl invoke lv_app_info` is the same call as with {}.
  Json arguments = Json::object();
  if (call.args.size() == 2) {
    auto parsed = parse_json(call.args[1]);
    if (!parsed || !parsed->is_object()) {
      call.err << "lvctl: " << argument_problem(call.args[1]) << "; for example {\"url\":\"https://...\"}\n";
      return exit_usage;
    }
    arguments = std::move(*parsed);
  }
  const auto reply = call.dispatcher.dispatch(command, arguments);
  // No row has this name and nothing ran, so it counts as bad usage (2); a command that ran and
  // refused gives 1.
  if (!reply) {
    call.err << "lvctl: command `" << quote_prefix(command) << "` is not handled (lvctl invoke --help lists them)\n";
    return exit_usage;
  }
  if (!*reply) return write_reply(*reply, call);
  // A reply that reports its own failure is still written in full, so a script can read it; only
  // the exit status and the extra line on standard error set it apart from a success.
  call.out << dump(**reply) << '\n';
  if (auto failure = reported_failure(**reply)) {
    call.err << "lvctl: " << quote_prefix(command) << " failed: " << *failure << '\n';
    return finish(call.out, call.err, exit_failed);
  }
  return finish(call.out, call.err, 0);
}

// "--name value" options, each at most once and each one of `known`; nothing when the arguments
// are not such pairs.
std::optional<std::map<std::string_view, std::string_view>> options(std::span<const std::string_view> args,
                                                                    std::initializer_list<std::string_view> known) {
  // Walks the arguments in pairs. A name without a value, a name not in `known` and a repeated
  // name each give nullopt, while no arguments at all give an empty map. Values are not looked at:
  // in `--charset --table-number` the second word is taken as the character set's name. The map's
  // views point into the arguments.
  std::map<std::string_view, std::string_view> found;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size() || std::ranges::find(known, args[i]) == known.end()) return std::nullopt;
    if (!found.emplace(args[i], args[i + 1]).second) return std::nullopt;
  }
  return found;
}

// The whole text must be a number that fits a byte: "16" gives 16, while "", "-1", "1x" and "256"
// give nothing. from_chars skips no spaces and takes no sign for an unsigned value, and comparing
// `end` catches trailing characters.
std::optional<std::uint8_t> table_number(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

int encode_receipt(const VerbCall& call) {
  const auto given = options(call.args, {"--charset", "--table-number"});
  if (!given) return bad_usage(call);
  printing::ReceiptCharset charset;
  if (const auto it = given->find("--charset"); it != given->end()) {
    const auto set = printing::character_set_named(it->second);
    if (!set) {
      call.err << "lvctl: unknown character set `" << quote_prefix(it->second) << "`; one of " << charset_names << '\n';
      return exit_usage;
    }
    // Brings the set's usual table number along, which stands unless --table-number replaces it
    // below.
    charset = printing::with_common_number(*set);
  }
  // Handled after --charset whatever their order on the command line, since the number given
  // replaces the set's common one. A set without a code page has no table to number, so the option
  // is refused there, and also when no code page was chosen at all.
  if (const auto it = given->find("--table-number"); it != given->end()) {
    const auto number = table_number(it->second);
    if (!number || !printing::code_page_of(charset.set)) {
      call.err << "lvctl: --table-number takes a number from 0 to 255, with a code page's --charset\n";
      return exit_usage;
    }
    charset.table_number = *number;
  }
  // Read only once the options are known to be good, so that bad usage is reported without waiting
  // for input.
  const std::string text = read_all(call.in);
  // The whole text is tested before the first byte goes out; a printer fed through a pipe gets no
  // half receipt from bad input.
  if (!text::is_valid_utf8(text)) {
    call.err << "lvctl: the receipt text on standard input is not valid UTF-8\n";
    return exit_usage;
  }
  const printing::EncodedReceipt encoded = printing::encode_receipt(text, charset);
  // Written raw and by length, because printer data may hold zero bytes. No newline is added, as
  // it would become part of the receipt.
  call.out.write(reinterpret_cast<const char*>(encoded.bytes.data()), static_cast<std::streamsize>(encoded.bytes.size()));
  // Replaced characters are a notice and not a failure: the bytes are written and the status stays
  // 0.
  if (encoded.replaced != 0)
    call.err << "lvctl: " << encoded.replaced << " character(s) that " << printing::character_set_name(charset.set)
             << " cannot hold were sent as \"?\"\n";
  return finish(call.out, call.err, 0);
}

// The printer settings through the same commands the console uses.
int printer_settings(const VerbCall& call) {
  // Counts on the command names used below being rows of the table: for an unknown name dispatch
  // gives nullopt, and there would be nothing to dereference.
  const auto dispatch = [&call](std::string_view command, const Json& arguments) {
    return *call.dispatcher.dispatch(command, arguments);
  };
  const auto args = call.args;
  if (args.empty()) {
    const Reply all = dispatch("lv_get_printer_settings", Json::object());
    if (!all) return write_reply(all, call);
    for (const Json& record : *all) call.out << dump(record) << '\n';
    return finish(call.out, call.err, 0);
  }
  const std::string_view action = args[0];
  // show and reset take the printer's id and nothing else; the options of set are tested further
  // down.
  if (args.size() < 2 || (action != "show" && action != "set" && action != "reset") ||
      (action != "set" && args.size() != 2))
    return bad_usage(call);
  const std::string printer_id(args[1]);
  // Asking for one id yields exactly one record, with the defaults if nothing is stored, so
  // element 0 below exists. reset asks too, although it does not use the answer: settings that
  // cannot be read end the run before anything is written.
  Reply current = dispatch("lv_get_printer_settings", Json{{"printer_ids", Json::array({printer_id})}});
  if (!current) return write_reply(current, call);
  if (action == "show") return write_reply(Reply((*current)[0]), call);

  // These defaults are what reset sends. For set, the printer's present values replace all four,
  // and then the options given go over them: with a stored route of receipt and width 80, `--width
  // 58` sends receipt and 58.
  Json settings = to_json(printing::PrinterSettings{});
  if (action == "set") {
    const auto given = options(args.subspan(2), {"--route", "--width", "--charset", "--table-number"});
    // A set without a single option would change nothing, so it counts as bad usage.
    if (!given || given->empty()) return bad_usage(call);
    for (const char* key : {"route", "width_mm", "charset", "table_number"}) settings[key] = (*current)[0][key];
    for (const auto& [option, value] : *given) {
      if (option == "--route") settings["route"] = value;
      // 58 and 80 become numbers. Another width goes on as the text that was typed, which leaves
      // the verdict and its wording to the command.
      if (option == "--width") settings["width_mm"] = value == "58" ? Json(58) : value == "80" ? Json(80) : Json(value);
      if (option == "--charset") {
        settings["charset"] = value;
        // A new code page takes its common number unless one is given.
        const auto set = printing::character_set_named(value);
        // The old number belonged to the old code page, so it is not kept. An unknown name or a
        // set without a code page gives null.
        settings["table_number"] = set && printing::code_page_of(*set) ? Json(printing::common_table_number(*set)) : Json(nullptr);
      }
    }
    // Has to come after the loop: there --charset writes a table number of its own, which would
    // otherwise compete with the one given here. A text that is no number from 0 to 255 is passed
    // on as typed, for the command to judge.
    if (const auto it = given->find("--table-number"); it != given->end())
      settings["table_number"] = table_number(it->second) ? Json(*table_number(it->second)) : Json(it->second);
  }
  // The reply is the printer's new record, or the rejection with status 1.
  return write_reply(dispatch("lv_set_printer_settings", Json{{"printer_id", printer_id}, {"settings", settings}}), call);
}

// The same decoding and conversion as the logo command, on a local file. Only a regular file is
// read (a device such as /dev/zero, or a FIFO, never ends or never starts), and only as many bytes
// as a download may bring: its bytes count against the decoding's memory limit, so a larger file
// is refused, unread when its size says so, and one that grows while it is read stops there.
int raster(const VerbCall& call) {
  // Only a "--" in first place is taken off. lvctl_main stops looking for options at the same
  // mark, so `lvctl raster -- --help` reads a file of that name instead of showing the help.
  const bool separated = !call.args.empty() && call.args[0] == "--";
  const auto args = call.args.subspan(separated ? 1 : 0);
  if (args.size() != 1 || (!separated && args[0].starts_with('-'))) return bad_usage(call);
  const std::string_view name = args[0];
  const std::filesystem::path path = platform::text_path(name);
  std::error_code error;
  // Follows symbolic links, so a link to a regular file is accepted. What is missing or cannot be
  // examined gives 1, what is there but not a regular file gives 2.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) {
    call.err << "lvctl: cannot open `" << name << "`\n";
    return exit_failed;
  }
  if (!std::filesystem::is_regular_file(status)) {
    call.err << "lvctl: `" << name << "` is not a regular file; give an image file\n";
    return exit_usage;
  }
  const std::size_t limit = logo::FetchLimits{}.max_body_bytes;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // If the size cannot be had, `error` is set and `size` means nothing. The file is then read
  // without a reservation, and the limit given to read_all stops it.
  if (!error && size > limit) {
    call.err << "Memory limit exceeded\n";
    return exit_failed;
  }
  std::ifstream file{path, std::ios::binary};
  if (!file) {
    call.err << "lvctl: cannot open `" << name << "`\n";
    return exit_failed;
  }
  // Yields at most limit + 1 bytes; that one byte too many is how a file that grew since its size
  // was taken is noticed below.
  const std::string data = read_all(file, error ? 0 : static_cast<std::size_t>(size), limit);
  // bad() and not fail(): reaching the end sets the fail state in every complete read, and only a
  // real input error sets the bad one.
  if (file.bad()) {
    call.err << "lvctl: cannot read `" << name << "`\n";
    return exit_failed;
  }
  if (data.size() > limit) {
    call.err << "Memory limit exceeded\n";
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

int logo_cache(const VerbCall& call) {
  // The verb's own function does not flush, so a success still has to pass through finish. A
  // failure keeps its code, having said why on standard error.
  const int code = logo_cache_verb(call.args, call.out, call.err);
  return code == 0 ? finish(call.out, call.err, 0) : code;
}

// The file is written whole or not at all: it is sent to someone who cannot ask what is missing.
int diagnose(const VerbCall& call) {
  // A word that starts with '-' is refused as a mistyped option; a file of such a name can be
  // given with its folder, as in ./-x.tar.
  if (call.args.size() > 1 || (!call.args.empty() && call.args[0].starts_with('-'))) return bad_usage(call);
  // Cut to whole seconds and taken once, so the default file name and the time inside the archive
  // agree. The name's date and time are in UTC, whatever the local zone.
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
  // Asked before the data is gathered, so a name already taken costs no time. symlink_status looks
  // at the link itself: one whose target is missing counts as existing too, where following it
  // would let the write below create the target.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, unknown))) {
    call.err << "lvctl: `" << name << "` exists already; name another file\n";
    return exit_failed;
  }
  // Built completely in memory before the file is opened. The count is in seconds, as
  // diagnostics_archive expects, only because `now` was floored to seconds above.
  const std::string archive =
      diagnostics_archive(call.dispatcher, platform::system_platform(), now.time_since_epoch().count());
  std::ofstream file(path, std::ios::binary);
  file.write(archive.data(), static_cast<std::streamsize>(archive.size()));
  // Closing writes out what is still buffered, so the test has to follow it. A file that could not
  // be opened also shows up there, and a partly written one is removed.
  file.close();
  if (!file) {
    std::filesystem::remove(path, unknown);
    call.err << "lvctl: cannot write `" << name << "`\n";
    return exit_failed;
  }
  // Printed only after the file is complete, so a script can take this line as the archive's name.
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
  // --help counts anywhere before "--", so it works after a verb and its arguments; the word help
  // counts only in first place, as elsewhere it may be an argument.
  const bool help = std::ranges::any_of(options, is_help) || (!args.empty() && args[0] == "help");
  const bool version = std::ranges::find(options, std::string_view("--version")) != options.end();

  const Verb* verb = nullptr;
  if (!args.empty() && !args[0].starts_with('-')) {
    // `help raster` looks up raster. A bare `help` is looked up itself, is not found, and is let
    // through below to show the general usage. Another unknown name is refused even when --help
    // follows it.
    const std::string_view name = args[0] == "help" && args.size() > 1 ? args[1] : args[0];
    verb = find_verb(name);
    if (verb == nullptr && name != "help") {
      err << "lvctl: unknown verb `" << quote_prefix(name) << "`\n\n";
      write_usage(err);
      return exit_usage;
    }
  }
  // Help is answered before the version when both are asked for, and neither runs the verb.
  if (help) {
    if (verb != nullptr)
      write_verb_help(*verb, out);
    else
      write_usage(out);
    return finish(out, err, 0);
  }
  if (version) {
    out << "lvctl (" << shell::product_name << ") " << to_string(shell::app_identity().version) << '\n';
    return finish(out, err, 0);
  }
  if (verb == nullptr) {
    // Without a verb there is either no argument at all or a first one that starts with '-' and is
    // no known option. Both show the usage on standard error; only the second has something to
    // name.
    if (!args.empty()) err << "lvctl: unknown option `" << quote_prefix(args[0]) << "`\n\n";
    write_usage(err);
    return exit_usage;
  }
  // Here args[0] is the verb's name, and neither help nor version was asked for, so the verb gets
  // just its own arguments. A "--" among them is passed along for the verb to interpret.
  return verb->run({.verb = *verb, .args = args.subspan(1), .dispatcher = dispatcher, .in = in, .out = out, .err = err});
}

}  // namespace lv::cli
