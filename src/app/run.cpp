#include "app/run.hpp"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "app/start_failure.hpp"
#include "base/semantic_version.hpp"
#include "base/text.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/records.hpp"
#include "logo/logo_command.hpp"
#include "platform/log.hpp"
#include "platform/platform.hpp"
#include "platform/thread.hpp"
#include "printing/job_follower.hpp"
#include "printing/print_preview.hpp"
#include "printing/printer_settings_store.hpp"
#include "shell/app_context.hpp"
#include "shell/app_identity.hpp"
#include "webview/builder.hpp"
#include "webview/single_instance.hpp"
#include "webview/plugins/opener/opener_plugin.hpp"
#include "webview/plugins/store/store_plugin.hpp"

namespace lv::app {

namespace {

// The context is built on a stack of a known size, whatever the main thread's is on this system
// (1 MiB on Windows, `ulimit -s` on Linux).
constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

// Before anything touches the data folder, the log included: a launch while another instance runs
// over it hands over to that one and ends here with 0.
std::unique_ptr<webview::InstanceClaim> claim_data_folder() {
  const std::string failed = "error while running " + std::string(shell::product_name);
  auto data = platform::user_data_dir();
  if (!data) stop(failed, data.error());
  auto claim = webview::claim_instance(*data / shell::identifier, shell::product_name);
  if (!claim) stop(failed, claim.error());
  if (*claim == nullptr) {
    std::cerr << text::ascii_lower(shell::product_name) << ": already running; its window was brought to the front"
              << std::endl;
    std::exit(0);
  }
  return std::move(*claim);
}

// Before anything else but the claim, so that a start that fails is in the log too.
void open_log(const platform::Platform& platform) {
  if (auto folder = shell::log_folder()) log::open(*folder, shell::log_file_name);
  const AppIdentity app = shell::app_identity();
  log::write("start " + app.product_name + " " + to_string(app.version) + " on " +
             std::string(platform::os_name(platform.os())));
}

}  // namespace

void run(std::string_view dev_server) {
  const std::unique_ptr<webview::InstanceClaim> instance = claim_data_folder();
  platform::Platform& platform = platform::system_platform();
  open_log(platform);
  webview::Builder builder;
  // Every job a print hands over is followed to its end, each change reported to the page as a
  // "print-job" event.
  printing::JobFollower jobs(platform, [events = builder.event_sink()](const printing::JobEvent& event) {
    events("print-job", bridge::to_json(event));
  });
  const bridge::Dispatcher dispatcher(
      platform, logo::receipt_logo_rasterizer(shell::identifier), shell::app_identity(),
      printing::PrinterSettingsStore(printing::system_settings_folders(platform, shell::product_name, shell::identifier)),
      [&jobs](std::string printer_id, std::int64_t job_id) { jobs.follow(std::move(printer_id), job_id); });

  builder.background({.request_stop = [&jobs] { jobs.request_stop(); },
                      .wait_stopped = [&jobs](auto deadline) { return jobs.wait_stopped(deadline); }})
      .plugin(std::make_unique<webview::store::StorePlugin>())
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
      log::write("start failed: the generated application context failed during creation");
      std::_Exit(start_failure_exit_code);
    }
  });
  if (!built) stop("unable to create thread with 8MiB stack", built.error());

  context->dev_server = dev_server;
  const Error error = std::move(builder).run(std::move(*context), *instance);
  stop("error while running " + std::string(shell::product_name), error);
}

}  // namespace lv::app
