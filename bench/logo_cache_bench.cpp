// The logo command through the logo cache, in this process, as the application runs it.
// Usage: logo_cache_bench <cache-folder> <name>=<address>... [Google Benchmark flags]
// Each address is called over and over with one cache; how it answers (download every time,
// 304, or fresh) is the server's to say (bench/logo_cache_bench.py sets it up).
#include <benchmark/benchmark.h>

#include <iostream>
#include <string>

#include "logo/logo_command.hpp"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 3) {
    std::cerr << "usage: logo_cache_bench <cache-folder> <name>=<address>...\n";
    return 2;
  }
  static const lv::logo::LogoCache cache(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto equals = argument.find('=');
    if (equals == std::string::npos) {
      std::cerr << "not <name>=<address>: " << argument << '\n';
      return 2;
    }
    const std::string url = argument.substr(equals + 1);
    benchmark::RegisterBenchmark(argument.substr(0, equals).c_str(), [url](benchmark::State& state) {
      for (auto _ : state) {
        auto text = lv::logo::rasterize_logo_cached(url, cache, lv::logo::FetchLimits{}, lv::logo::process_environment);
        if (!text) state.SkipWithError(text.error().c_str());
        benchmark::DoNotOptimize(text);
      }
    })->Unit(benchmark::kMicrosecond)->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
