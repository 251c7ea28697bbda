// From hand-over to `completed`: a receipt handed to a private CUPS scheduler on 127.0.0.1 whose
// raw queue's device is a socket printer of the bench, then followed until the spooler says it
// delivered every byte. BM_HandOverToCompletedEvent is the app's way (the follower with its
// default polling); BM_HandOverToCompletedState asks the scheduler every 5 ms, which shows how
// much of that time is the scheduler's own.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "platform/platform.hpp"
#include "printing/job_follower.hpp"
#include "printing/raw_receipt.hpp"
#include "support/private_cups.hpp"
#include "support/scoped_env.hpp"

namespace {

constexpr const char* queue = "Kitchen_Receipt";

std::int64_t hand_over() {
  const auto spooler = lv::platform::system_platform().spooler();
  const auto sent = lv::printing::submit_raw_receipt(*spooler, queue, "Bench", "Total 4.50\n\nThank you\n");
  if (!sent) throw std::runtime_error(sent.error().text);
  return *spooler->job_id();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const lv::testing::TempFolder root{"lv-follow-bench"};
  lv::testing::ReceiptPrinterListener printer;
  lv::testing::PrivateCups cups(root.path());
  if (!cups.ready()) {
    std::cerr << "cupsd did not start:\n" << cups.error_log();
    return 1;
  }
  const std::string device = "socket://127.0.0.1:" + std::to_string(printer.port()) + "/?snmp=false";
  const auto added = lv::testing::tool({"lpadmin", "-h", cups.server(), "-p", queue, "-v", device, "-m", "raw", "-E"});
  if (added.exit_code != 0) {
    std::cerr << "lpadmin: " << added.err;
    return 1;
  }
  const lv::testing::ScopedEnv server("CUPS_SERVER", cups.server());

  benchmark::RegisterBenchmark("BM_HandOverToCompletedEvent", [](benchmark::State& state) {
    for (auto _ : state) {
      std::mutex mutex;
      std::condition_variable done;
      bool completed = false;
      lv::printing::JobFollower follower(lv::platform::system_platform(), [&](const lv::printing::JobEvent& event) {
        const std::scoped_lock lock(mutex);
        if (lv::platform::job_state_is_final(event.state)) completed = true;
        done.notify_all();
      });
      follower.follow(queue, hand_over());
      std::unique_lock lock(mutex);
      if (!done.wait_for(lock, std::chrono::seconds(30), [&] { return completed; })) state.SkipWithError("no end in 30 s");
    }
  })->Unit(benchmark::kMillisecond)->UseRealTime();

  benchmark::RegisterBenchmark("BM_HandOverToCompletedState", [](benchmark::State& state) {
    for (auto _ : state) {
      const std::int64_t job = hand_over();
      for (;;) {
        const auto status = lv::platform::system_platform().job_status(queue, job);
        if (status && (!*status || lv::platform::job_state_is_final((*status)->state))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  })->Unit(benchmark::kMillisecond)->UseRealTime();

  benchmark::RegisterBenchmark("BM_JobStatus", [](benchmark::State& state) {
    const std::int64_t job = hand_over();
    for (auto _ : state) benchmark::DoNotOptimize(lv::platform::system_platform().job_status(queue, job));
  })->Unit(benchmark::kMicrosecond)->UseRealTime();

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
