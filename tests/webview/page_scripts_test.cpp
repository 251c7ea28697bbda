#include "webview/page_scripts.hpp"

#include <gtest/gtest.h>

#include "support/node_script.hpp"

namespace lv::webview {
namespace {

// A plugin whose page script uses the IPC object by the name it is given.
class Probe final : public Plugin {
 public:
  std::string_view name() const override { return "probe"; }
  std::string page_script(std::string_view page_object) const override {
    return "window.probed = typeof window." + std::string(page_object) + ".invoke;";
  }
  Reply call(std::string_view, const Json&) override { return Json(nullptr); }
};

TEST(PageScripts, TheIpcScriptComesFirstAndEveryScriptUsesTheConfiguredNames) {
  Probe probe;
  const Router router(PermissionTable{}, PageOrigins{.app = "shop://localhost", .dev_server = {}}, {}, {&probe});
  const std::vector<std::string> scripts =
      page_scripts({.page_object = "shop", .message_handler = "till"}, "function (m) { return post(m); }", router);
  ASSERT_EQ(scripts.size(), 2u);
  for (const std::string& script : scripts) EXPECT_EQ(script.find("lumenvale"), std::string::npos) << script;
  EXPECT_EQ(scripts[1], "window.probed = typeof window.shop.invoke;");
}

#ifndef _WIN32
// Run by Node in page order: the IPC script defines window.shop, which the plugin's script then sees,
// and a call goes out through the engine's post function and comes back as the promise's value.
TEST(PageScripts, RunInAPageTheyDefineTheIpcObjectUnderItsName) {
  Probe probe;
  const Router router(PermissionTable{}, PageOrigins{.app = "shop://localhost", .dev_server = {}}, {}, {&probe});
  std::string page = "var window = globalThis;\nvar sent = [];\n"
                     "function send(m) { sent.push(JSON.parse(m)); return Promise.resolve('{\"ok\":true,\"value\":7}'); }\n";
  for (const std::string& script :
       page_scripts({.page_object = "shop", .message_handler = "till"}, "function (m) { return send(m); }", router))
    page += script + "\n";
  page += "window.shop.invoke('lv_total', { a: 1 }).then(function (v) {"
          " console.log(JSON.stringify([window.probed, v, sent, typeof window.lumenvale])); });\n";
  const std::string out = lv::testing::run_in_node(page, "page_scripts.js");
  EXPECT_EQ(out, R"(["function",7,[{"cmd":"lv_total","args":{"a":1}}],"undefined"])" "\n");
}
#endif

}  // namespace
}  // namespace lv::webview
