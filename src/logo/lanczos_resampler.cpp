#include "logo/lanczos_resampler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace lv::logo {

namespace {

constexpr float lobes = 3.0F;

float sinc(float t) {
  if (t == 0.0F) return 1.0F;
  const float angle = std::numbers::pi_v<float> * t;
  return std::sin(angle) / angle;
}

float lanczos3(float x) {
  if (std::fabs(x) >= lobes) return 0.0F;
  return sinc(x) * sinc(x / lobes);
}

// Sums weight x sample over one output row's source rows, element by element in source order.
template <class T>
void vertical_pass(std::span<const T> source, std::size_t row_length, const FilterTaps& taps,
                   std::vector<float>& intermediate) {
  const std::size_t rows = taps.first.size();
  intermediate.assign(row_length * rows, 0.0F);
  for (std::size_t o = 0; o < rows; ++o) {
    float* out = intermediate.data() + o * row_length;
    const float* weights = taps.weights.data() + taps.offset[o];
    for (std::uint32_t k = 0; k < taps.count[o]; ++k) {
      const float weight = weights[k];
      const T* in = source.data() + (std::size_t{taps.first[o]} + k) * row_length;
      for (std::size_t j = 0; j < row_length; ++j) out[j] += weight * static_cast<float>(in[j]);
    }
  }
}

template <class T>
std::vector<T> horizontal_pass(const std::vector<float>& intermediate, std::size_t channels, std::size_t rows,
                               std::size_t source_width, const FilterTaps& taps) {
  constexpr float largest = static_cast<float>(std::numeric_limits<T>::max());
  const std::size_t width = taps.first.size();
  std::vector<T> out(width * rows * channels);
  T* target = out.data();
  for (std::size_t y = 0; y < rows; ++y) {
    const float* row = intermediate.data() + y * source_width * channels;
    for (std::size_t o = 0; o < width; ++o) {
      const float* weights = taps.weights.data() + taps.offset[o];
      const float* in = row + std::size_t{taps.first[o]} * channels;
      for (std::size_t c = 0; c < channels; ++c) {
        float sum = 0.0F;
        for (std::uint32_t k = 0; k < taps.count[o]; ++k) sum += weights[k] * in[k * channels + c];
        *target++ = static_cast<T>(std::round(std::clamp(sum, 0.0F, largest)));
      }
    }
  }
  return out;
}

template <class T>
std::vector<T> resample_samples(std::span<const T> samples, std::size_t channels, std::uint32_t width,
                                std::uint32_t height, std::uint32_t fitted_width, std::uint32_t fitted_height) {
  std::vector<float> intermediate;
  vertical_pass(samples, std::size_t{width} * channels, lanczos_taps(height, fitted_height), intermediate);
  return horizontal_pass<T>(intermediate, channels, fitted_height, width, lanczos_taps(width, fitted_width));
}

}  // namespace

FilterTaps lanczos_taps(std::uint32_t n, std::uint32_t m) {
  const float ratio = static_cast<float>(n) / static_cast<float>(m);
  const float scale = std::max(ratio, 1.0F);
  const float support = lobes * scale;
  const auto last = static_cast<std::int64_t>(n) - 1;

  FilterTaps taps;
  taps.first.reserve(m);
  taps.count.reserve(m);
  taps.offset.reserve(m);
  for (std::uint32_t o = 0; o < m; ++o) {
    const float centre = (static_cast<float>(o) + 0.5F) * ratio;
    const std::int64_t first = std::clamp(static_cast<std::int64_t>(std::floor(centre - support)), std::int64_t{0}, last);
    const std::int64_t end = std::clamp(static_cast<std::int64_t>(std::ceil(centre + support)), first + 1,
                                        static_cast<std::int64_t>(n));
    const std::size_t offset = taps.weights.size();
    float sum = 0.0F;
    for (std::int64_t i = first; i < end; ++i) {
      const float weight = lanczos3((static_cast<float>(i) - (centre - 0.5F)) / scale);
      taps.weights.push_back(weight);
      sum += weight;
    }
    for (std::size_t k = offset; k < taps.weights.size(); ++k) taps.weights[k] /= sum;
    taps.first.push_back(static_cast<std::uint32_t>(first));
    taps.count.push_back(static_cast<std::uint32_t>(end - first));
    taps.offset.push_back(offset);
  }
  return taps;
}

std::vector<std::uint8_t> resample(std::span<const std::uint8_t> samples, std::size_t channels, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t fitted_width, std::uint32_t fitted_height) {
  return resample_samples(samples, channels, width, height, fitted_width, fitted_height);
}

std::vector<std::uint16_t> resample(std::span<const std::uint16_t> samples, std::size_t channels, std::uint32_t width,
                                    std::uint32_t height, std::uint32_t fitted_width, std::uint32_t fitted_height) {
  return resample_samples(samples, channels, width, height, fitted_width, fitted_height);
}

}  // namespace lv::logo
