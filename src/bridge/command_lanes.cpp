#include "bridge/command_lanes.hpp"

namespace lv::bridge {

std::string command_lane(std::string_view command) {
  if (command == "lv_rasterize_receipt_logo") return "logo";
  if (command == "lv_list_printers" || command == "lv_print_html") return "printers";
  return {};
}

}  // namespace lv::bridge
