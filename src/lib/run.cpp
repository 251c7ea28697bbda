/*
 * Starts the application: opens the log, registers plugins and command handling on a webview
 * builder, builds the application context on a separate thread, then runs the builder with it.
 * Commands from the webview reach the dispatcher through the invoke handler, which adds its own
 * copy of the app handle. A failure at any of these later steps ends in a message and a process
 * exit.
 */
#include "lib/run.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "base/semantic_version.hpp"
#include "bridge/command_lanes.hpp"
#include "bridge/command_log.hpp"
#include "bridge/dispatcher.hpp"
#include "lib/start_failure.hpp"
#include "logo/logo_command.hpp"
#include "platform/log.hpp"
#include "platform/platform.hpp"
#include "platform/thread.hpp"
#include "shell/app_context.hpp"
#include "shell/identity.hpp"
#include "webview/builder.hpp"
#include "webview/plugins/opener/opener_plugin.hpp"
#include "webview/plugins/store/store_plugin.hpp"

namespace lv::app {

namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

// Before anything else, so that a start that fails is in the log too.
void open_log() {
  // Without a log folder the log is not opened, and the start goes on.
  if (auto folder = shell::log_folder()) log::open(*folder, shell::log_file_name);
  const bridge::AppHandle app = shell::app_handle();
  log::write("start " + app.product_name + " " + to_string(app.version) + " on " +
             std::string(platform::os_name(platform::system_platform().os())));
}

}  // namespace

void run(std::string_view dev_server) {
  open_log();
  // Static, so the handler below uses it without capturing it.
  static const bridge::Dispatcher dispatcher(platform::system_platform(), logo::rasterize_receipt_logo);

  webview::Builder builder;
  builder.plugin(std::make_unique<webview::store::StorePlugin>())
      .plugin(std::make_unique<webview::opener::OpenerPlugin>())
      .setup([] { return Result<void>{}; })
      .invoke_handler([app = shell::app_handle()](std::string_view command, const Json& args, const Responder& responder) {
        return dispatcher(command, args, app, responder);
      })
      .command_lanes(bridge::command_lane)
      .command_log({.call = bridge::logged_call, .outcome = bridge::logged_outcome});

  // Lives outside the thread that fills it, so the finished context can be moved into the builder
  // afterwards.
  std::optional<webview::AppContext> context;
  auto built = platform::run_on_thread("app-context", context_stack_size, [&context] {
    try {
      context = shell::build_app_context();
    } catch (...) {
      // Only running out of memory gets here; nothing else of the context can fail.
      std::cerr << "the generated application context failed during creation" << std::endl;
      log::write("start failed: the generated application context failed during creation");
      // Ends the process from this thread without running static destructors or exit handlers;
      // std::endl has already flushed the message.
      std::_Exit(start_failure_exit_code);
    }
  });
  // Reports only a thread that could not be created, since a failed context has already ended the
  // process above.
  if (!built) stop("unable to create thread with 8MiB stack", built.error());

  context->dev_server = dev_server;
  const Error error = std::move(builder).run(std::move(*context));
  stop("error while running " + std::string(shell::product_name), error);
}

}  // namespace lv::app
