#pragma once
// Three-lobe Lanczos resampling in two passes (vertical, then horizontal), single precision.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logo/memory_budget.hpp"

namespace lv::logo {

// The raw weights of one output of taps that are not kept, for k = 0, 1, 2, ... in turn. The two
// sines step along by rotation in double precision rather than being evaluated afresh (and are
// evaluated afresh every few thousand steps), several times cheaper than raw_weight(); the
// values agree with it to about the last place of single precision.
class WeightRun {
 public:
  WeightRun() = default;
  WeightRun(double x, double step);
  float next();

 private:
  void evaluate();

  double start_ = 0.0;  // the filter position of k = 0: (source - (centre - 0.5)) / scale
  double step_ = 0.0;
  std::uint32_t k_ = 0;
  double x_ = 0.0;
  double sin1_ = 0.0, cos1_ = 1.0, sin3_ = 0.0, cos3_ = 1.0;  // of pi x and pi x / 3
  double turn1_cos_ = 1.0, turn1_sin_ = 0.0, turn3_cos_ = 1.0, turn3_sin_ = 0.0;
};

// The three-lobe Lanczos taps of one pass from n source samples to m output samples. Output o
// takes source positions first(o) to first(o) + count(o) - 1. Setting up costs time in
// proportion to m and to the weights that are kept: a table of at most kept_limit weights is
// worked out once, each weight divided by its output's sum. An extreme reduction has more taps
// than that (about 6 a source sample); none of its weights is worked out ahead, and whoever
// applies them works each out once (run) and divides by the sum at the end.
class FilterTaps {
 public:
  static constexpr std::size_t default_kept_limit = std::size_t{1} << 22;

  // n and m must be at least 1. The tables are taken from the budget (std::bad_alloc if refused).
  FilterTaps(std::uint32_t n, std::uint32_t m, MemoryBudget& budget, std::size_t kept_limit = default_kept_limit);

  std::uint32_t outputs() const { return static_cast<std::uint32_t>(first_.size()); }
  std::uint32_t first(std::uint32_t o) const { return first_[o]; }
  std::uint32_t count(std::uint32_t o) const { return count_[o]; }
  bool kept() const { return !weights_.empty(); }

  // When kept: the weight of source first(o) + k for output o, divided by the sum of output o's
  // weights.
  float weight(std::uint32_t o, std::uint32_t k) const { return weights_[offset_[o] + k]; }

  // The weight of source first(o) + k for output o, not divided by the sum.
  float raw_weight(std::uint32_t o, std::uint32_t k) const;

  // The same weights of output o, one after the other from k = 0.
  WeightRun run(std::uint32_t o) const;

 private:
  float ratio_;
  float scale_;
  BudgetClaim positions_claim_;
  std::vector<std::uint32_t> first_;
  std::vector<std::uint32_t> count_;
  BudgetClaim table_claim_;
  std::vector<std::size_t> offset_;
  std::vector<float> weights_;
};

// Resamples width x height pixels of `channels` interleaved samples to fitted_width x
// fitted_height, taking the source a row at a time. The vertical pass runs as the rows arrive:
// each row is added, weighted, to the output rows whose window holds it, so every output sample
// still sums its sources in source order. The horizontal pass follows in finish(). Each channel
// is filtered on its own; results are clamped to the sample type's range and rounded only then.
// Its loops charge their work to the decoding's time bound (decode_time.hpp), which throws
// DecodeTimeExceeded out of add_row() or finish() once the time is up.
template <class T>
class Resampler {
 public:
  // Takes its tables and its intermediate image from the budget (std::bad_alloc if refused).
  Resampler(std::size_t channels, std::uint32_t width, std::uint32_t height, std::uint32_t fitted_width,
            std::uint32_t fitted_height, MemoryBudget& budget, std::size_t kept_limit = FilterTaps::default_kept_limit);

  // The next source row, top to bottom: width x channels samples.
  void add_row(const T* row);

  // After all height rows: fitted_width x fitted_height pixels.
  std::vector<T> finish();

 private:
  std::size_t channels_;
  std::uint32_t width_;
  FilterTaps vertical_;
  FilterTaps horizontal_;
  BudgetClaim intermediate_claim_;
  std::vector<float> intermediate_;  // width x fitted_height, neither clamped nor rounded
  std::vector<float> vertical_sums_;  // of the raw weights each output row took, when not kept
  std::vector<WeightRun> vertical_runs_;  // where each output row's raw weights stand, when not kept
  std::uint32_t next_row_ = 0;
  std::uint32_t first_open_output_ = 0;  // outputs before it take no more rows
};

extern template class Resampler<std::uint8_t>;
extern template class Resampler<std::uint16_t>;

}  // namespace lv::logo
