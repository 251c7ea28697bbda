#include "app/run.hpp"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <source_location>

#include "bridge/dispatcher.hpp"
#include "logo/logo_command.hpp"
#include "platform/platform.hpp"
#include "platform/thread.hpp"
#include "printing/print_preview.hpp"
#include "printing/printer_settings_store.hpp"
#include "shell/app_identity.hpp"
#include "shell/app_context.hpp"
#include "shell/app_identity.hpp"
#include "webview/builder.hpp"
#include "webview/plugins/opener/opener_plugin.hpp"
#include "webview/plugins/store/store_plugin.hpp"

namespace lv::app {

namespace {

constexpr int failure_exit_code = 101;
// The context is built on a stack of a known size, whatever the main thread's is on this system
// (1 MiB on Windows, `ulimit -s` on Linux).
constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

[[noreturn]] void stop(const std::string& message, const std::source_location& where) {
  std::cerr << message << " at " << where.file_name() << ":" << where.line() << std::endl;
  std::exit(failure_exit_code);
}

}  // namespace

void run(std::string_view dev_server) {
  platform::Platform& platform = platform::system_platform();
  const bridge::Dispatcher dispatcher(
      platform, logo::receipt_logo_rasterizer(shell::identifier), shell::app_identity(),
      printing::PrinterSettingsStore(printing::system_settings_folders(platform, shell::product_name, shell::identifier)));

  webview::Builder builder;
  builder.plugin(std::make_unique<webview::store::StorePlugin>())
      .plugin(std::make_unique<webview::opener::OpenerPlugin>())
      .commands(dispatcher.commands())
      // Preview files of jobs no one has printed for a day go.
      .on_start([&platform] { printing::prune_print_previews(platform, std::chrono::system_clock::now()); });

  std::optional<webview::AppContext> context;
  auto built = platform::run_on_thread("app-context", context_stack_size, [&context] {
    try {
      context = shell::build_app_context();
    } catch (...) {
      // Only running out of memory gets here; nothing else of the context can fail.
      std::cerr << "the generated application context failed during creation" << std::endl;
      std::_Exit(failure_exit_code);
    }
  });
  if (!built) stop("unable to create thread with 8MiB stack: " + built.error().text, built.error().where);

  context->dev_server = dev_server;
  const Error error = std::move(builder).run(std::move(*context));
  stop("error while running " + std::string(shell::product_name) + ": " + error.text, error.where);
}

}  // namespace lv::app
