#include "bridge/command_lanes.hpp"

#include <gtest/gtest.h>

namespace lv::bridge {
namespace {

TEST(CommandLanes, LogosPrintersAndTheRestEachHaveTheirOwn) {
  const std::pair<const char*, const char*> cases[] = {
      {"lv_rasterize_receipt_logo", "logo"},
      {"lv_list_printers", "printers"},
      {"lv_print_html", "printers"},
      {"lv_get_printer_settings", "printers"},
      {"lv_set_printer_settings", "printers"},
      {"lv_preview_receipt", "printers"},
      {"lv_app_info", ""},
      // Names that are none of ours run nothing, so they need no worker.
      {"LV_PRINT_HTML", ""},
      {"lv_print_html ", ""},
      {"plugin:store|load", ""},
  };
  for (const auto& [command, lane] : cases) EXPECT_EQ(command_lane(command), lane) << command;
}

}  // namespace
}  // namespace lv::bridge
