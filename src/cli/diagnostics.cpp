#include "cli/diagnostics.hpp"

#include "base/semantic_version.hpp"
#include "cli/tar_archive.hpp"
#include "platform/log.hpp"
#include "platform/system_info.hpp"
#include "shell/app_identity.hpp"

namespace lv::cli {

namespace {

constexpr std::string_view folder = "lumenvale-diagnostics/";

// A program's answer as the archive keeps it: its output, or why there is none. The spooler's
// tools are given a time limit, so a scheduler that does not answer cannot hold the archive up.
std::string program_output(platform::Platform& platform, const std::vector<std::string>& command) {
  platform::ProcessRequest request{.program = command.front(), .args = {command.begin() + 1, command.end()},
                                   .capture_output = true};
  if (platform.os() == platform::Os::linux) request = {.program = "timeout", .args = {"30"}, .capture_output = true};
  if (platform.os() == platform::Os::linux) request.args.insert(request.args.end(), command.begin(), command.end());
  std::string shown;
  for (const std::string& word : command) shown += (shown.empty() ? "" : " ") + word;
  auto outcome = platform.run_process(request);
  if (!outcome) return "$ " + shown + "\n(not run: " + outcome.error().text + ")\n";
  return "$ " + shown + "\n" + outcome->out + outcome->err + "(exit status " + std::to_string(outcome->exit_code) + ")\n";
}

std::string reply_text(const std::optional<Reply>& reply) {
  if (!reply) return "(not handled)";
  if (!*reply) return "(rejected: " + reply->error() + ")";
  return (*reply)->dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string diagnostics_archive(const bridge::Dispatcher& dispatcher, platform::Platform& platform, long long now) {
  const bridge::AppHandle app = shell::app_handle();
  std::string about = "lvctl: " + app.product_name + " " + to_string(app.version) + "\n";
  about += "app information: " + reply_text(dispatcher.dispatch("lv_app_info", Json::object(), app)) + "\n";
  about += "system: " + platform::os_description() + "\n";
  if (platform.os() == platform::Os::windows)
    about += "WebView2 runtime: " + platform::webview2_runtime_version().value_or("none registered") + "\n";

  const auto printers = dispatcher.dispatch("lv_list_printers", Json::object(), app);
  std::string state;
  if (platform.os() == platform::Os::linux) {
    state = program_output(platform, {"lpstat", "-l", "-p", "-d"});
    if (printers && *printers && (*printers)->is_array()) {
      for (const Json& printer : **printers) {
        const std::string id = printer.value("native_id", std::string());
        if (!id.empty() && id != "preview-pdf") state += program_output(platform, {"lpoptions", "-p", id});
      }
    }
  } else {
    state = program_output(platform, {"powershell", "-NoProfile", "-NonInteractive", "-Command",
                                      "Get-Printer | Format-List Name,DriverName,PortName,PrinterStatus,JobCount,"
                                      "Shared,Type,Comment,Location"});
  }

  std::string log_text;
  if (auto logs = shell::log_folder()) {
    for (const std::string& line : log::last_lines(*logs, shell::log_file_name, diagnostics_log_lines)) log_text += line + "\n";
    if (log_text.empty()) log_text = "(no log in " + platform::path_text(*logs) + ")\n";
  } else {
    log_text = "(no log: " + logs.error().text + ")\n";
  }

  return tar_archive({{std::string(folder) + "about.txt", about},
                      {std::string(folder) + "printers.json", reply_text(printers) + "\n"},
                      {std::string(folder) + "printer-state.txt", state},
                      {std::string(folder) + "log.txt", log_text}},
                     now);
}

}  // namespace lv::cli
