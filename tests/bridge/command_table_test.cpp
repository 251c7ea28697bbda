#include "bridge/command_table.hpp"

#include <gtest/gtest.h>

#include "support/fake_platform.hpp"

namespace lv::bridge {
namespace {

TEST(CommandTable, LogosPrintersAndTheRestEachHaveTheirOwnLane) {
  testing::FakePlatform platform;
  const std::vector<NativeCommand> table = command_table({.platform = platform, .rasterize_logo = {}, .identity = {}});
  const std::pair<const char*, const char*> cases[] = {
      {"lv_rasterize_receipt_logo", "logo"},
      {"lv_list_printers", "printers"},
      {"lv_print_html", "printers"},
      {"lv_get_printer_settings", "printers"},
      {"lv_set_printer_settings", "printers"},
      {"lv_preview_receipt", "printers"},
      {"lv_app_info", ""},
  };
  for (const auto& [command, lane] : cases) {
    const NativeCommand* row = find_command(table, command);
    ASSERT_NE(row, nullptr) << command;
    EXPECT_EQ(row->lane, lane) << command;
  }
  // Names that are none of ours have no row, so nothing runs for them.
  for (const char* command : {"LV_PRINT_HTML", "lv_print_html ", "plugin:store|load"})
    EXPECT_EQ(find_command(table, command), nullptr) << command;
}

}  // namespace
}  // namespace lv::bridge
