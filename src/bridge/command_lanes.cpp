#include "bridge/command_lanes.hpp"

namespace lv::bridge {

std::string command_lane(std::string_view command) {
  if (command == "lv_rasterize_receipt_logo") return "logo";
  // The printer settings are files, and a print reads them: one worker keeps their order.
  if (command == "lv_list_printers" || command == "lv_print_html" || command == "lv_get_printer_settings" ||
      command == "lv_set_printer_settings" || command == "lv_preview_receipt")
    return "printers";
  return {};
}

}  // namespace lv::bridge
