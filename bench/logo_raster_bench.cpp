// Decode + conversion of logo images in this process, as the long-running application does it.
// Usage: logo_raster_bench <image-file>... [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "base/bytes.hpp"
#include "logo/logo_command.hpp"

int main(int argc, char** argv) {
  // Takes the Google Benchmark flags it knows out of argv, so the loop below sees only image
  // paths.
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::cerr << "cannot open " << argv[i] << '\n';
      return 2;
    }
    lv::Bytes data;
    char chunk[65536];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) data.insert(data.end(), chunk, chunk + file.gcount());
    const std::string name = "decode_and_convert/" + std::filesystem::path(argv[i]).filename().string();
    // The copy of data is needed because the benchmark runs after this loop, when the local is
    // gone.
    benchmark::RegisterBenchmark(name.c_str(), [data](benchmark::State& state) {
      for (auto _ : state) {
        auto text = lv::logo::rasterize_image(data);
        benchmark::DoNotOptimize(text);
      }
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
