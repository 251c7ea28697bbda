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
// fitted_height, taking the source a row at a time. The vertical pass runs as the rows arrive:
// each row is added, weighted, to the output rows whose window holds it, so every output sample
// still sums its sources in source order. The horizontal pass follows in finish(). Each channel
// is filtered on its own; results are clamped to the sample type's range and rounded only then.
template <class T>
class Resampler {
 public:
  Resampler(std::size_t channels, std::uint32_t width, std::uint32_t height, std::uint32_t fitted_width,
            std::uint32_t fitted_height);

  // The next source row, top to bottom: width x channels samples.
  void add_row(const T* row);

  // After all height rows: fitted_width x fitted_height pixels.
  std::vector<T> finish() const;

 private:
  std::size_t channels_;
  std::uint32_t width_;
  FilterTaps vertical_;
  FilterTaps horizontal_;
  std::vector<float> intermediate_;  // width x fitted_height, neither clamped nor rounded
  std::uint32_t next_row_ = 0;
  std::uint32_t first_open_output_ = 0;  // outputs before it take no more rows
};

extern template class Resampler<std::uint8_t>;
extern template class Resampler<std::uint16_t>;

}  // namespace lv::logo
