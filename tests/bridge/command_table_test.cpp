#include "bridge/command_table.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "support/fake_platform.hpp"
#include "support/scoped_log.hpp"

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

// Every row but the application information's writes its call to the log when its body is done:
// name, lane, time and outcome, and nothing of an address's query.
TEST(CommandTable, EachCallButTheAppInfoIsWrittenToTheLogWithItsLaneTimeAndOutcome) {
  const testing::ScopedLog log("command-log");
  testing::FakePlatform platform;
  const std::vector<NativeCommand> table = command_table(
      {.platform = platform,
       .rasterize_logo = [](std::string_view url) -> std::expected<std::string, std::string> {
         return std::unexpected("Logo fetch failed with status 404 Not Found for " + std::string(url));
       },
       .identity = {}});
  EXPECT_TRUE(find_command(table, "lv_app_info")->body(Json::object()));
  EXPECT_TRUE(find_command(table, "lv_get_printer_settings")->body(Json{{"printer_ids", Json::array()}}));
  EXPECT_FALSE(find_command(table, "lv_rasterize_receipt_logo")->body(Json{{"url", "https://shop.example/l.png?token=SECRET"}}));
  const std::vector<std::string> lines = log.lines();

  // The application information, which a page may ask for at any rate, leaves no line.
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_TRUE(
      std::regex_match(lines[0], std::regex(R"(\S+Z command lv_get_printer_settings lane printers \d+ ms: resolved)")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\S+Z command lv_rasterize_receipt_logo lane logo url )"
                                                    R"(https://shop\.example/l\.png\?\.\.\. \d+ ms: rejected: )"
                                                    R"(Logo fetch failed with status 404 Not Found for https://shop\.example/l\.png\?\.\.\.)")))
      << lines[1];
}

}  // namespace
}  // namespace lv::bridge
