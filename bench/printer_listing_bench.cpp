// The printer listing as the printers' worker runs it, in this process, against a private CUPS
// scheduler on 127.0.0.1 with four raw queues (one of them disabled): calls a second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "platform/platform.hpp"
#include "printing/printer_list.hpp"
#include "support/private_cups.hpp"
#include "support/scoped_env.hpp"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const lv::testing::TempFolder root{"lv-listing-bench"};
  lv::testing::PrivateCups cups(root.path());
  if (!cups.ready()) {
    std::cerr << "cupsd did not start:\n" << cups.error_log();
    return 1;
  }
  for (const char* queue : {"Kitchen_Receipt", "Bar_Receipt", "Office_Laser", "Back_Office"}) {
    const auto added = lv::testing::tool({"lpadmin", "-h", cups.server(), "-p", queue, "-v",
                                          "socket://127.0.0.1:9/?snmp=false", "-m", "raw", "-E"});
    if (added.exit_code != 0) {
      std::cerr << "lpadmin: " << added.err;
      return 1;
    }
  }
  lv::testing::tool({"cupsdisable", "-h", cups.server(), "Back_Office"});
  const lv::testing::ScopedEnv server("CUPS_SERVER", cups.server());

  benchmark::RegisterBenchmark("BM_ListPrinters", [](benchmark::State& state) {
    auto& platform = lv::platform::system_platform();
    for (auto _ : state) {
      auto listing = lv::printing::list_printers(platform);
      benchmark::DoNotOptimize(listing);
    }
  })->Unit(benchmark::kMicrosecond)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
