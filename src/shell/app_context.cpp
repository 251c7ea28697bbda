/*
 * Assembles the one value the web-view framework runs the application from, using the embedded
 * assets twice: their script hashes go into the content policy, their files into the table that
 * answers requests.
 */
#include "shell/app_context.hpp"

#include <memory>
#include <vector>

#include "shell/asset_table.hpp"
#include "shell/content_policy.hpp"
#include "shell/app_identity.hpp"
#include "shell/plugin_grants.hpp"
#include "shell/window_icon.hpp"
#include "shell/window_settings.hpp"

namespace lv::shell {

namespace {

// How the pages reach the framework: window.lumenvale.invoke(...), over WebKit's "lumenvale" channel.
webview::IpcNames ipc_names() { return {.page_object = "lumenvale", .message_handler = "lumenvale"}; }

}  // namespace

webview::AppContext build_app_context() {
  const EmbeddedAssets embedded = embedded_assets();
  const std::vector<std::string> hashes(embedded.script_hashes.begin(), embedded.script_hashes.end());
  // The assets callback below captures this pointer by value, so the table outlives this function
  // for as long as any copy of the callback exists.
  auto table = std::make_shared<const AssetTable>(embedded.files);
  return {.identity = app_identity(),
          .ipc = ipc_names(),
          .window = main_window(),
          .permissions = plugin_grants(),
          .content_policy = content_policy(built_connect_sources(), hashes),
          .assets = [table](std::string_view path) { return table->lookup(path); },
          .default_window_icon = {.side = window_icon_side, .rgba = default_window_icon()}};
}

}  // namespace lv::shell
