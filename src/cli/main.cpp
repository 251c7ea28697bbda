#include <iostream>
#include <string_view>
#include <vector>

#include "cli/lvctl.hpp"
#include "logo/logo_command.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const lv::bridge::Dispatcher dispatcher(lv::platform::system_platform(), lv::logo::rasterize_receipt_logo);
  return lv::cli::lvctl_main(args, dispatcher, std::cin, std::cout, std::cerr);
}
