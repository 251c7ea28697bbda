/*
 * Ends a failed start: the error's wording picks the advice, then the failure goes to the log, to
 * stderr and to the user before the process exits.
 */
#include "app/start_failure.hpp"

#include <cstdlib>
#include <iostream>

#include "platform/log.hpp"
#include "platform/platform.hpp"
#include "shell/app_identity.hpp"
#include "webview/start_failure.hpp"

namespace lv::app {

// Matches on the error's wording, so rewording one of these errors where it is raised drops it to
// the general advice at the end.
Advice advice_for(std::string_view reason) {
  if (reason.starts_with("cannot open a display"))
    return {"Start Lumenvale from a desktop session: it needs a display (DISPLAY or WAYLAND_DISPLAY).", true};
  if (reason.find("WebView2 runtime") != std::string_view::npos)
    return {"Install the Microsoft Edge WebView2 Runtime (from Microsoft's download page, or ask your IT "
            "department), then start Lumenvale again.",
            true};
  if (reason.find("WebView2Loader.dll") != std::string_view::npos)
    return {"Lumenvale's files are incomplete: install Lumenvale again.", true};
  return {"Start Lumenvale again. If it fails again, send the log to your support contact: the command "
          "\"lvctl diagnose\" puts it into one file.",
          false};
}

void stop(std::string_view prefix, const Error& failure) {
  const std::string location = std::string(failure.where.file_name()) + ":" + std::to_string(failure.where.line());
  const std::string message = std::string(prefix) + ": " + failure.text;
  // Takes the bare failure text: with the prefix in front, the starts_with test for the display
  // error could not match.
  const Advice advice = advice_for(failure.text);
  log::write("start failed: " + message + " at " + location);
  // The source location is printed only when no specific advice matched; the log line has it
  // either way.
  std::cerr << message << (advice.known ? "" : " at " + location) << std::endl;

  std::string details = failure.text + "\n\n" + advice.text;
  if (auto logs = shell::log_folder()) details += "\n\nThe log: " + platform::path_text(*logs / shell::log_file_name);
  const std::string product(shell::product_name);
  webview::show_start_failure(product, product + " could not start.", details);
  // std::exit does not unwind the stack, so destructors of the callers' locals do not run.
  std::exit(start_failure_exit_code);
}

}  // namespace lv::app
