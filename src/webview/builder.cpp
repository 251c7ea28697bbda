#include "webview/builder.hpp"

#include <cstdlib>

#include "platform/files.hpp"
#include "platform/log.hpp"
#include "webview/browser_recovery.hpp"
#include "webview/command_workers.hpp"
#include "webview/builtin/builtin_plugins.hpp"
#include "webview/engine.hpp"

namespace lv::webview {

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::commands(std::span<const NativeCommand> table) {
  commands_.assign(table.begin(), table.end());
  return *this;
}

Error Builder::run(AppContext config) && {
  auto user_data = platform::user_data_dir();
  if (!user_data) return std::move(user_data.error());
  const PluginContext context{.data_dir = *user_data / config.identity.identifier,
                              .app_name = config.identity.product_name};

  for (const auto& plugin : plugins_) {
    if (auto ready = plugin->initialize(context); !ready)
      return Error{"plugin " + std::string(plugin->name()) + ": " + ready.error().text, ready.error().where};
  }

  KnownFolders folders{.home = platform::user_home_dir().value_or(std::filesystem::path()),
                       .data = *user_data,
                       .app_data = context.data_dir,
                       .temp = {}};
  std::error_code ec;
  folders.temp = std::filesystem::temp_directory_path(ec);

  // The native command bodies run on their lanes' workers for as long as the app runs; plugin
  // operations stay on the main thread.
  CommandWorkers workers(post_to_main_thread);
  const CommandRunner runner = [&workers](std::string_view lane, std::function<Reply()> body, ReplyFn done) {
    workers.submit(lane, std::move(body), std::move(done));
  };

  const PageOrigins origins{.app = app_origin(config.identity), .dev_server = config.dev_server};
  BuiltinPlugins builtins;
  const EngineRun run{
      .config = config,
      .origins = origins,
      .data_dir = context.data_dir,
      .make_router = [&](WindowQueries& window, WebViewControl& view) {
        builtins = builtin_plugins(config.identity, config.ipc.page_object, window, view, folders);
        std::vector<Plugin*> all;
        for (const auto& plugin : plugins_) all.push_back(plugin.get());
        for (const auto& plugin : builtins.plugins) all.push_back(plugin.get());
        return std::make_unique<Router>(config.permissions, origins, commands_, std::move(all), runner);
      },
      .emit_event = [&builtins](const std::string& event, const Json& payload) {
        if (builtins.events != nullptr) builtins.events->emit(event, payload);
      }};
  auto ran = run_engine(run);
  if (!ran) return std::move(ran.error());
  log::write(*ran == EngineEnd::closed ? "window closed" : "the browser kept dying: giving up");
  workers.stop();

  for (const auto& plugin : plugins_) plugin->on_exit();
  const int code = *ran == EngineEnd::closed ? 0 : browser_lost_exit_code;
  log::write("exit " + std::to_string(code));
  std::exit(code);
}

std::string start_address(const EngineRun& run) {
  return (run.origins.dev_server.empty() ? run.origins.app : run.origins.dev_server) + run.config.window.start_path;
}

}  // namespace lv::webview
