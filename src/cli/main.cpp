#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/lvctl.hpp"
#include "logo/logo_command.hpp"
#include "platform/platform.hpp"
#include "printing/printer_settings_store.hpp"
#include "shell/app_identity.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // encode-receipt writes bytes, and a reply ends in a bare line feed on every system.
  lv::platform::use_binary_standard_streams();
  lv::platform::hold_closed_standard_streams();
  const std::vector<std::string> arguments = lv::platform::command_line_arguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  // The same logo cache and printer settings as the app's, in the same folders.
  lv::platform::Platform& platform = lv::platform::system_platform();
  const lv::bridge::Dispatcher dispatcher(
      platform, lv::logo::receipt_logo_rasterizer(lv::shell::identifier), lv::shell::app_identity(),
      lv::printing::PrinterSettingsStore(
          lv::printing::system_settings_folders(platform, lv::shell::product_name, lv::shell::identifier)));
  return lv::cli::lvctl_main(args, dispatcher, std::cin, std::cout, std::cerr);
}
