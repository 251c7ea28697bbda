#include "webview/builder.hpp"

#include <chrono>
#include <cstdlib>

#include "platform/files.hpp"
#include "platform/log.hpp"
#include "webview/command_workers.hpp"
#include "webview/builtin/builtin_plugins.hpp"
#include "webview/engine.hpp"

namespace lv::webview {

namespace {

// The one worker of an application that names no lanes.
constexpr std::string_view shared_lane = "commands";

// The body with its log line, written on the lane's thread as soon as the body is done.
std::function<Reply()> logged(std::string_view command, const Json& args, const std::string& lane, const CommandLog& log,
                              std::function<Reply()> body) {
  std::string head = "command " + std::string(command) + " lane " + (lane.empty() ? "main" : lane);
  if (log.call)
    if (std::string call = log.call(command, args); !call.empty()) head += " " + call;
  return [head = std::move(head), name = std::string(command), outcome = log.outcome, body = std::move(body)] {
    const auto started = std::chrono::steady_clock::now();
    Reply reply = body();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const std::string result = outcome ? outcome(name, reply) : reply ? "resolved" : "rejected";
    log::write(head + " " + std::to_string(took.count()) + " ms: " + result);
    return reply;
  };
}

}  // namespace

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::command_lanes(CommandLanes lanes) {
  lanes_ = std::move(lanes);
  return *this;
}

Builder& Builder::command_log(CommandLog log) {
  log_ = std::move(log);
  return *this;
}

Error Builder::run(AppContext config) && {
  auto user_data = platform::user_data_dir();
  if (!user_data) return std::move(user_data.error());
  const PluginContext context{.data_dir = *user_data / config.identity.identifier};

  for (const auto& plugin : plugins_) {
    if (auto ready = plugin->initialize(context); !ready)
      return Error{"plugin " + std::string(plugin->name()) + ": " + ready.error().text, ready.error().where};
  }
  if (setup_) {
    if (auto done = setup_(); !done) return std::move(done.error());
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
  const CommandRunner runner = [&workers, this](std::string_view command, const Json& args, std::function<Reply()> body,
                                                ReplyFn done) {
    const std::string lane = lanes_ ? lanes_(command) : std::string(shared_lane);
    workers.submit(lane, logged(command, args, lane, log_, std::move(body)), std::move(done));
  };

  BuiltinPlugins builtins;
  const EngineRun run{
      .config = config,
      .data_dir = context.data_dir,
      .make_router = [&](WindowQueries& window, WebViewControl& view) {
        builtins = builtin_plugins(config.identity, config.bridge.page_object, window, view, folders);
        std::vector<Plugin*> all;
        for (const auto& plugin : plugins_) all.push_back(plugin.get());
        for (const auto& plugin : builtins.plugins) all.push_back(plugin.get());
        return std::make_unique<Router>(config.permissions, app_origin(config.identity), handler_, std::move(all), runner,
                                        config.dev_server);
      },
      .emit_event = [&builtins](const std::string& event, const Json& payload) {
        if (builtins.events != nullptr) builtins.events->emit(event, payload);
      }};
  if (auto ran = run_engine(run); !ran) return std::move(ran.error());
  log::write("window closed");
  workers.stop();

  for (const auto& plugin : plugins_) plugin->on_exit();
  log::write("exit 0");
  std::exit(0);
}

std::string start_address(const AppContext& config) {
  return (config.dev_server.empty() ? app_origin(config.identity) : config.dev_server) + config.window.start_path;
}

}  // namespace lv::webview
