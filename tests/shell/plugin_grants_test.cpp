/*
 * Pins down what the page may call and how the main window starts. The permission tests read the
 * table from plugin_grants, once by counting operations per group and once by looking up single
 * names; the window test compares main_window with fixed values.
 */
#include "shell/plugin_grants.hpp"

#include <gtest/gtest.h>

#include <map>

#include "shell/window_settings.hpp"

namespace lv::shell {
namespace {

TEST(PagePermissions, GrantsTheTenGroupsWithTheirOperationCounts) {
  const webview::PermissionTable table = plugin_grants();
  std::map<std::string, int> per_group;
  for (const std::string& op : table.operations) {
    ASSERT_TRUE(op.starts_with("plugin:")) << op;
    const std::size_t bar = op.find('|');
    ASSERT_NE(bar, std::string::npos) << op;
    // The 7 is the length of "plugin:". In "plugin:store|save" the bar is at 12, so five
    // characters from 7 on give "store".
    ++per_group[op.substr(7, bar - 7)];
  }
  // The counts add up to the 106 checked below, so a new grant means changing both its group's
  // number and the total.
  const std::map<std::string, int> expected{{"app", 8},       {"event", 4}, {"path", 8},  {"window", 28},
                                            {"webview", 4},   {"image", 5}, {"resources", 1},
                                            {"menu", 22},     {"tray", 12}, {"store", 14}};
  EXPECT_EQ(per_group, expected);
  EXPECT_EQ(table.operations.size(), 106u);
  EXPECT_EQ(table.window_pattern, "main");
}

TEST(PagePermissions, NothingThatChangesTheWindowOrOpensThingsIsGranted) {
  const webview::PermissionTable table = plugin_grants();
  for (const char* op : {"plugin:window|close", "plugin:window|set_title", "plugin:window|set_size",
                         "plugin:window|hide", "plugin:webview|set_zoom", "plugin:shell|open",
                         "plugin:shell|execute", "plugin:app|set_theme"})
    EXPECT_FALSE(table.operations.contains(op)) << op;
  // These must be present, so the refusals above cannot pass merely because the table is empty or
  // its names are written differently.
  for (const char* op : {"plugin:window|inner_size", "plugin:store|save", "plugin:app|version"})
    EXPECT_TRUE(table.operations.contains(op)) << op;
}

TEST(WindowSettings, TheMainWindow) {
  const webview::WindowSettings w = main_window();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Lumenvale");
  EXPECT_EQ(w.start_path, "/index.html");
  EXPECT_EQ(w.inner_size.width, 1366);
  EXPECT_EQ(w.inner_size.height, 820);
  EXPECT_EQ(w.min_inner_size.width, 1024);
  EXPECT_EQ(w.min_inner_size.height, 640);
  EXPECT_TRUE(w.resizable);
  EXPECT_TRUE(w.decorated);
}

}  // namespace
}  // namespace lv::shell
