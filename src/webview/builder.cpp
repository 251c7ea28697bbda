#include "webview/builder.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/files.hpp"
#include "platform/log.hpp"
#include "webview/browser_recovery.hpp"
#include "webview/command_workers.hpp"
#include "webview/builtin/builtin_plugins.hpp"
#include "webview/engine.hpp"
#include "webview/single_instance.hpp"

namespace lv::webview {

namespace {

// How long a closing app waits for its stores to be written and its running commands to stop.
constexpr std::chrono::milliseconds close_wait{1500};
// Background work keeps nothing a close must keep (a follower of print jobs only asks the spooler):
// it is waited for only briefly, then left behind.
constexpr std::chrono::milliseconds background_wait{250};

}  // namespace

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::commands(std::span<const NativeCommand> table) {
  commands_.assign(table.begin(), table.end());
  return *this;
}

Builder& Builder::on_start(std::function<void()> task) {
  on_start_ = std::move(task);
  return *this;
}

Builder& Builder::background(BackgroundWork work) {
  background_.push_back(std::move(work));
  return *this;
}

EventSink Builder::event_sink() const {
  return [emit = emit_](std::string event, Json payload) {
    post_to_main_thread([emit, event = std::move(event), payload = std::move(payload)] {
      if (*emit) (*emit)(event, payload);
    });
  };
}

Error Builder::run(AppContext config, InstanceClaim& instance) && {
  auto user_data = platform::user_data_dir();
  if (!user_data) return std::move(user_data.error());
  const PluginContext context{.data_dir = *user_data / config.identity.identifier,
                              .app_name = config.identity.product_name,
                              .post_to_main = post_to_main_thread};

  if (on_start_) on_start_();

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
  // operations run as their plugin says (on the main thread, or a worker of the plugin's own).
  CommandWorkers workers(post_to_main_thread);
  const CommandRunner runner = [&workers](const NativeCommand& row, const Caller& caller, std::function<Reply()> body,
                                          ReplyFn done) {
    workers.submit(row.lane, std::move(body), std::move(done),
                   {.document = caller.document, .finishes_without_page = row.finishes_without_page});
  };

  // The plugins are told once that the app ends (the stores are written), with the close's bound:
  // as the session ends, on the engine's word, or else when the window has closed.
  std::optional<bool> plugins_ended;
  const auto tell_exit = [&](std::chrono::steady_clock::time_point deadline) {
    if (plugins_ended) return;
    plugins_ended = true;
    for (const auto& plugin : plugins_) plugins_ended = plugin->on_exit(deadline) && *plugins_ended;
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
      },
      .page_gone = [&](std::uint64_t document) {
        workers.page_gone(document);
        for (const auto& plugin : plugins_) plugin->on_page_gone();
        for (const auto& plugin : builtins.plugins) plugin->on_page_gone();
      },
      .session_ending = [&] {
        log::write("the session ends: writing the stores");
        tell_exit(std::chrono::steady_clock::now() + close_wait);
      },
      .instance = instance};
  *emit_ = run.emit_event;
  auto ran = run_engine(run);
  *emit_ = nullptr;
  if (!ran) return std::move(ran.error());
  log::write(*ran == EngineEnd::closed ? "window closed" : "the browser kept dying: giving up");
  // A launch from now on waits for this process to end (the claim is held to the last) and then
  // starts afresh: there is no window left to hand over to.
  instance.stop_answering();

  // Closing means gone: the stores are written first, then every call still pending is given up
  // (downloads aborted, child processes ended) and the process ends within the bound, whatever
  // still runs. A job the spooler already has stays with it.
  const auto deadline = std::chrono::steady_clock::now() + close_wait;
  for (const BackgroundWork& work : background_) work.request_stop();
  tell_exit(deadline);
  const int code = *ran == EngineEnd::closed ? 0 : browser_lost_exit_code;
  log::write("exit " + std::to_string(code));
  const auto background_deadline = std::min(deadline, std::chrono::steady_clock::now() + background_wait);
  bool all_ended = plugins_ended.value_or(true);
  for (const BackgroundWork& work : background_) all_ended = work.wait_stopped(background_deadline) && all_ended;
  all_ended = workers.stop(deadline) && all_ended;
  if (all_ended) std::exit(code);
  // A body still stuck (a print service that never answers, a disk that does not) is abandoned
  // with its thread; the usual exit would tear down what that thread still uses.
  std::fflush(nullptr);
  std::_Exit(code);
}

std::string start_address(const EngineRun& run) {
  return (run.origins.dev_server.empty() ? run.origins.app : run.origins.dev_server) + run.config.window.start_path;
}

}  // namespace lv::webview
