/*
 * Gathers versions, printers, their settings, the print system's own view and the newest log lines
 * into one tar, built in memory. A part that cannot be had becomes a line of text in its own
 * entry, so one failure does not cost the others. Printers and settings come from the dispatcher's
 * commands, the print system's view from the operating system's tools. The printer list is asked
 * for once and serves twice: as an entry, and as the ids whose settings are looked up.
 */
#include "cli/diagnostics.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/semantic_version.hpp"
#include "cli/tar_archive.hpp"
#include "platform/log.hpp"
#include "platform/system_info.hpp"
#include "shell/app_identity.hpp"

namespace lv::cli {

namespace {

// Put before each entry's name by plain concatenation, so the slash has to stay; the archive then
// unpacks into a single folder.
constexpr std::string_view folder = "lumenvale-diagnostics/";

// A program's answer as the archive keeps it: its output, or why there is none. The spooler's
// tools are given a time limit, so a scheduler that does not answer cannot hold the archive up.
std::string program_output(platform::Platform& platform, const std::vector<std::string>& command) {
  // The command needs at least its program's name: front() and begin() + 1 are undefined on an
  // empty vector.
  platform::ProcessRequest request{.program = command.front(), .args = {command.begin() + 1, command.end()},
                                   .capture_output = true};
  // On Linux `lpstat -v` runs as `timeout 30 lpstat -v`. The text shown in the archive is built
  // from the command itself, so the wrapper does not appear there; a run that was cut off is
  // recognised by timeout's exit status 124.
  if (platform.os() == platform::Os::linux) request = {.program = "timeout", .args = {"30"}, .capture_output = true};
  if (platform.os() == platform::Os::linux) request.args.insert(request.args.end(), command.begin(), command.end());
  std::string shown;
  for (const std::string& word : command) shown += (shown.empty() ? "" : " ") + word;
  auto outcome = platform.run_process(request);
  // On Linux the program started is timeout, so a missing lpstat does not end up here but as exit
  // status 127 below.
  if (!outcome) return "$ " + shown + "\n(not run: " + outcome.error().text + ")\n";
  return "$ " + shown + "\n" + outcome->out + outcome->err + "(exit status " + std::to_string(outcome->exit_code) + ")\n";
}

// The settings of every listed printer (the defaults where none were set) and of every printer that
// has settings but is not installed now, from the store the app and lvctl share.
std::optional<Reply> printer_settings(const bridge::Dispatcher& dispatcher, const std::optional<Reply>& printers) {
  // Keeps the order of arrival and drops repeats: with A and B listed and settings stored for B
  // and C, the settings are asked for A, B and C.
  std::vector<std::string> ids;
  const auto add = [&ids](const Json& record, const char* key) {
    if (!record.is_object()) return;
    const auto it = record.find(key);
    if (it != record.end() && it->is_string() && std::ranges::find(ids, it->get<std::string>()) == ids.end())
      ids.push_back(it->get<std::string>());
  };
  // A printer list that failed adds no ids; the printers with stored settings are still reported.
  if (printers && *printers && (*printers)->is_array())
    for (const Json& printer : **printers) add(printer, "id");
  const auto stored = dispatcher.dispatch("lv_get_printer_settings", Json::object());
  // Handed on as it is, so that the entry shows why the settings could not be read.
  if (!stored || !*stored) return stored;
  for (const Json& record : **stored) add(record, "printer_id");
  return dispatcher.dispatch("lv_get_printer_settings", Json{{"printer_ids", ids}});
}

std::string reply_text(const std::optional<Reply>& reply) {
  if (!reply) return "(not handled)";
  if (!*reply) return "(rejected: " + reply->error() + ")";
  // With the default handler dump throws on text that is not valid UTF-8, and the whole archive
  // would be lost.
  return (*reply)->dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string diagnostics_archive(const bridge::Dispatcher& dispatcher, platform::Platform& platform, long long now) {
  const AppIdentity app = shell::app_identity();
  std::string about = "lvctl: " + app.product_name + " " + to_string(app.version) + "\n";
  about += "app information: " + reply_text(dispatcher.dispatch("lv_app_info", Json::object())) + "\n";
  about += "system: " + platform::os_description() + "\n";
  if (platform.os() == platform::Os::windows)
    about += "WebView2 runtime: " + platform::webview2_runtime_version().value_or("none registered") + "\n";

  const auto printers = dispatcher.dispatch("lv_list_printers", Json::object());
  std::string state;
  if (platform.os() == platform::Os::linux) {
    // Each call has its own limit of 30 seconds, so a scheduler that does not answer costs about a
    // minute.
    state = program_output(platform, {"lpstat", "-l", "-p", "-d"}) + program_output(platform, {"lpstat", "-v"});
  } else {
    state = program_output(platform, {"powershell", "-NoProfile", "-NonInteractive", "-Command",
                                      "Get-Printer | Format-List Name,DriverName,PortName,PrinterStatus,JobCount,"
                                      "Shared,Type,Comment,Location"});
  }

  std::string log_text;
  if (auto logs = shell::log_folder()) {
    for (const std::string& line : log::last_lines(*logs, shell::log_file_name, diagnostics_log_lines)) log_text += line + "\n";
    // Said in words, so that an empty log.txt does not leave the reader guessing.
    if (log_text.empty()) log_text = "(no log in " + platform::path_text(*logs) + ")\n";
  } else {
    log_text = "(no log: " + logs.error().text + ")\n";
  }

  return tar_archive({{std::string(folder) + "about.txt", about},
                      {std::string(folder) + "printers.json", reply_text(printers) + "\n"},
                      {std::string(folder) + "printer-settings.json", reply_text(printer_settings(dispatcher, printers)) + "\n"},
                      {std::string(folder) + "printer-state.txt", state},
                      {std::string(folder) + "log.txt", log_text}},
                     now);
}

}  // namespace lv::cli
