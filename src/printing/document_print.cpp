#include "printing/document_print.hpp"

#include "printing/powershell_scripts.hpp"

namespace lv::printing {

namespace {

platform::ProcessRequest powershell(std::string script) {
  return {.program = "powershell",
          .args = {"-NoProfile", "-WindowStyle", "Hidden", "-ExecutionPolicy", "Bypass", "-Command", std::move(script)}};
}

// lp ends its options at "--"; the file is absolute besides.
platform::ProcessRequest lp(const std::filesystem::path& file, std::string_view printer_name) {
  return {.program = "lp", .args = {"-d", std::string(printer_name), "--", file.string()}};
}

Result<std::uint32_t> launch(platform::Platform& platform, const platform::ProcessRequest& request) {
  auto outcome = platform.run_process(request);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return outcome->exit_code;
}

// The command of each route on the given system (Windows: cmd or powershell; Linux: lp or
// xdg-open). Arguments are separate, never parsed by a shell.
platform::ProcessRequest print_preview_command(platform::Os os, const std::filesystem::path& file) {
  // start takes its first quoted argument as a window title, hence the empty one.
  if (os == platform::Os::windows) return {.program = "cmd", .args = {"/C", "start", "", platform::path_text(file)}};
  // xdg-open takes no "--" (it refuses every argument that starts with "-"): the path is absolute.
  return {.program = "xdg-open", .args = {file.string()}};
}

platform::ProcessRequest printto_command(platform::Os os, const std::filesystem::path& file,
                                         std::string_view printer_name) {
  if (os == platform::Os::windows) return powershell(printto_script(platform::path_text(file), printer_name));
  return lp(file, printer_name);
}

platform::ProcessRequest default_swap_command(platform::Os os, const std::filesystem::path& file,
                                              std::string_view printer_name) {
  if (os == platform::Os::windows) return powershell(default_swap_script(platform::path_text(file), printer_name));
  return lp(file, printer_name);
}

}  // namespace

Result<std::uint32_t> open_print_preview(platform::Platform& platform, const std::filesystem::path& file) {
  return launch(platform, print_preview_command(platform.os(), file));
}

Result<std::uint32_t> print_with_printto(platform::Platform& platform, const std::filesystem::path& file,
                                         std::string_view printer_name) {
  return launch(platform, printto_command(platform.os(), file, printer_name));
}

Result<std::uint32_t> print_with_default_swap(platform::Platform& platform, const std::filesystem::path& file,
                                              std::string_view printer_name) {
  return launch(platform, default_swap_command(platform.os(), file, printer_name));
}

}  // namespace lv::printing
