#pragma once
// Three-lobe Lanczos resampling in two passes (vertical, then horizontal), single precision.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lv::logo {

// The weights of one pass from n source samples to m output samples: for output position o,
// source positions first[o] to first[o] + count[o] - 1 with weights starting at weights[offset[o]].
struct FilterTaps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<std::size_t> offset;
  std::vector<float> weights;  // already divided by their sum
};

// n and m must be at least 1.
FilterTaps lanczos_taps(std::uint32_t n, std::uint32_t m);

// Resamples width x height pixels of `channels` interleaved samples to fitted_width x
// fitted_height. Each channel is filtered on its own; results are clamped to the sample type's
// range and rounded only after the second pass.
std::vector<std::uint8_t> resample(std::span<const std::uint8_t> samples, std::size_t channels, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t fitted_width, std::uint32_t fitted_height);
std::vector<std::uint16_t> resample(std::span<const std::uint16_t> samples, std::size_t channels, std::uint32_t width,
                                    std::uint32_t height, std::uint32_t fitted_width, std::uint32_t fitted_height);

}  // namespace lv::logo
