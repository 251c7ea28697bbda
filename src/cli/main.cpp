#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/lvctl.hpp"
#include "logo/logo_command.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // encode-receipt writes bytes, and a reply ends in a bare line feed on every system.
  lv::platform::use_binary_standard_streams();
  lv::platform::hold_closed_standard_streams();
  const std::vector<std::string> arguments = lv::platform::command_line_arguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  const lv::bridge::Dispatcher dispatcher(lv::platform::system_platform(), lv::logo::rasterize_receipt_logo);
  return lv::cli::lvctl_main(args, dispatcher, std::cin, std::cout, std::cerr);
}
