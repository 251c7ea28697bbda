// The native side of one page call of lv_app_info, as the window runs it: the call's text read,
// the route with the app's own permission table and command table (the log line included), the
// reply encoded. The window benchmark (window_bench.py) measures the whole round trip; this one
// shows what each piece of the app's own part costs.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bridge/dispatcher.hpp"
#include "platform/log.hpp"
#include "platform/platform.hpp"
#include "shell/app_identity.hpp"
#include "shell/plugin_grants.hpp"
#include "webview/ipc.hpp"
#include "webview/router.hpp"

namespace {

using namespace lv;

constexpr std::string_view message = R"({"cmd":"lv_app_info","args":{}})";

// The log goes to a folder of its own, as the app's goes to the data folder.
struct LogFolder {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "lv-call-path-bench";
  LogFolder() { log::open(folder, "bench.log"); }
  ~LogFolder() { std::filesystem::remove_all(folder); }
};

const webview::Caller caller{.window_label = "main", .origin = "lumenvale://localhost", .document = 1};

void BM_ParseCall(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(webview::parse_request(message));
}
BENCHMARK(BM_ParseCall);

void BM_LogLine(benchmark::State& state) {
  const LogFolder folder;
  for (auto _ : state) log::write("command lv_app_info lane main 0 ms: resolved");
}
BENCHMARK(BM_LogLine);

void BM_WholeCall(benchmark::State& state) {
  const LogFolder folder;
  const bridge::Dispatcher dispatcher(platform::system_platform(), {}, shell::app_identity());
  const webview::Router router(shell::plugin_grants(), {.app = "lumenvale://localhost", .dev_server = {}},
                               dispatcher.commands(), {});
  std::string encoded;
  for (auto _ : state) {
    auto request = webview::parse_request(message);
    router.route(request->command, request->args, caller,
                 [&encoded](const Reply& reply) { encoded = webview::encode_reply(reply); });
    benchmark::DoNotOptimize(encoded);
  }
}
BENCHMARK(BM_WholeCall);

}  // namespace

BENCHMARK_MAIN();
