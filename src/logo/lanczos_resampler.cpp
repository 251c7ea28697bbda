/*
 * Resizes an image with a three-lobed Lanczos filter in two passes. add_row() takes the source
 * rows from top to bottom and adds each, weighted, into the float output rows it touches, so the
 * source itself need not be held; finish() then filters those rows horizontally and rounds to
 * samples. FilterTaps gives the source range of each output and, up to kept_limit weights, a table
 * of them already normalised. Beyond that limit a WeightRun produces the weights in order, and the
 * sums are divided by the total weight afterwards. finish() belongs after the last row, and once,
 * since it may divide the intermediate rows in place.
 */
#include "logo/lanczos_resampler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "logo/decode_time.hpp"

namespace lv::logo {

namespace {

constexpr float lobes = 3.0F;

float sinc(float t) {
  // The limit at 0, where the quotient below would be 0 / 0.
  if (t == 0.0F) return 1.0F;
  const float angle = std::numbers::pi_v<float> * t;
  return std::sin(angle) / angle;
}

float lanczos3(float x) {
  if (std::fabs(x) >= lobes) return 0.0F;
  return sinc(x) * sinc(x / lobes);
}

}  // namespace

constexpr double pi = std::numbers::pi;
// Stepping the sines by multiplication gathers rounding error, so they are computed afresh after
// this many steps.
constexpr std::uint32_t steps_between_evaluations = 4096;
constexpr double near_centre = 1.0 / 64.0;

// Yields the filter at x, x + step, x + 2 * step and so on. The turn values are the cosine and
// sine of the angle one step adds, which lets next() advance without calling sin() or cos().
WeightRun::WeightRun(double x, double step)
    : start_(x),
      step_(step),
      turn1_cos_(std::cos(pi * step)),
      turn1_sin_(std::sin(pi * step)),
      turn3_cos_(std::cos(pi * step / 3.0)),
      turn3_sin_(std::sin(pi * step / 3.0)) {
  evaluate();
}

void WeightRun::evaluate() {
  // Taken from the start rather than from the last x_, so the error of the repeated additions is
  // dropped as well.
  x_ = start_ + static_cast<double>(k_) * step_;
  sin1_ = std::sin(pi * x_);
  cos1_ = std::cos(pi * x_);
  sin3_ = std::sin(pi * x_ / 3.0);
  cos3_ = std::cos(pi * x_ / 3.0);
}

float WeightRun::next() {
  float weight = 0.0F;
  const double distance = std::fabs(x_);
  if (distance < near_centre) {
    // Where the sines are tiny, their stepped error is not: evaluated here, as sinc's quotient.
    weight = x_ == 0.0 ? 1.0F : static_cast<float>(3.0 * std::sin(pi * x_) * std::sin(pi * x_ / 3.0) / (pi * x_ * pi * x_));
  } else if (distance < static_cast<double>(lobes)) {
    // sinc(x) * sinc(x / 3) in one fraction: at x = 1.5 the sines are -1 and 1, giving -3 / (1.5 *
    // pi)^2, about -0.135.
    const double angle = pi * x_;
    weight = static_cast<float>(3.0 * sin1_ * sin3_ / (angle * angle));
  }
  if (++k_ % steps_between_evaluations == 0) {
    evaluate();
    return weight;
  }
  x_ += step_;
  // The sum formulas for sine and cosine. The new sine waits in a local because the cosine's line
  // still needs the old one.
  const double sin1 = sin1_ * turn1_cos_ + cos1_ * turn1_sin_;
  cos1_ = cos1_ * turn1_cos_ - sin1_ * turn1_sin_;
  sin1_ = sin1;
  const double sin3 = sin3_ * turn3_cos_ + cos3_ * turn3_sin_;
  cos3_ = cos3_ * turn3_cos_ - sin3_ * turn3_sin_;
  sin3_ = sin3;
  return weight;
}

// Maps n source positions to m outputs. n must be at least 1, or last would be -1 and the clamps
// below would have crossed bounds.
FilterTaps::FilterTaps(std::uint32_t n, std::uint32_t m, MemoryBudget& budget, std::size_t kept_limit)
    : ratio_(static_cast<float>(n) / static_cast<float>(m)),
      scale_(std::max(ratio_, 1.0F)),
      positions_claim_(budget, bytes_of(m, 2 * sizeof(std::uint32_t))) {
  // Shrinking widens the filter by the ratio so that no source sample is passed over; enlarging
  // leaves it three samples to a side. For 100 to 50 the ratio is 2 and the support 6: output 10
  // has its centre at 21 and takes samples 15 to 26, while output 0, centre 1, is cut at the edge
  // to 0 to 6.
  const float support = lobes * scale_;
  const auto last = static_cast<std::int64_t>(n) - 1;
  first_.reserve(m);
  count_.reserve(m);
  std::size_t total = 0;
  for (std::uint32_t o = 0; o < m; ++o) {
    const float centre = (static_cast<float>(o) + 0.5F) * ratio_;
    const std::int64_t first = std::clamp(static_cast<std::int64_t>(std::floor(centre - support)), std::int64_t{0}, last);
    // At least first + 1, so an output has one tap or more.
    const std::int64_t end = std::clamp(static_cast<std::int64_t>(std::ceil(centre + support)), first + 1,
                                        static_cast<std::int64_t>(n));
    first_.push_back(static_cast<std::uint32_t>(first));
    count_.push_back(static_cast<std::uint32_t>(end - first));
    total += count_.back();
  }
  // Too many weights to keep: only the positions remain, and callers go through run() instead.
  if (total > kept_limit) return;

  // Claimed before the reserves, so a refusal comes before the memory is allocated.
  table_claim_ = BudgetClaim(budget, bytes_of(total, sizeof(float)) + bytes_of(m, sizeof(std::size_t)));
  weights_.reserve(total);
  offset_.reserve(m);
  for (std::uint32_t o = 0; o < m; ++o) {
    const std::size_t offset = weights_.size();
    float sum = 0.0F;
    for (std::uint32_t k = 0; k < count_[o]; ++k) {
      weights_.push_back(raw_weight(o, k));
      sum += weights_.back();
    }
    // Makes the weights sum to 1, so an even area keeps its value, also at the edges where part of
    // the filter is cut off.
    for (std::size_t k = offset; k < weights_.size(); ++k) weights_[k] /= sum;
    offset_.push_back(offset);
  }
}

float FilterTaps::raw_weight(std::uint32_t o, std::uint32_t k) const {
  const float centre = (static_cast<float>(o) + 0.5F) * ratio_;
  const auto source = static_cast<float>(first_[o] + k);
  // Sample i has its middle at i + 0.5, hence the centre less 0.5. With ratio 2, output 0 has
  // centre 1, and samples 0 and 1 lie evenly at -0.25 and 0.25.
  return lanczos3((source - (centre - 0.5F)) / scale_);
}

// Gives the same weights as raw_weight() for k = 0, 1, 2 and on, up to rounding. They are not
// normalised: the caller must add them up and divide.
WeightRun FilterTaps::run(std::uint32_t o) const {
  const float centre = (static_cast<float>(o) + 0.5F) * ratio_;
  const float start = (static_cast<float>(first_[o]) - (centre - 0.5F)) / scale_;
  return {static_cast<double>(start), 1.0 / static_cast<double>(scale_)};
}

template <class T>
Resampler<T>::Resampler(std::size_t channels, std::uint32_t width, std::uint32_t height, std::uint32_t fitted_width,
                        std::uint32_t fitted_height, MemoryBudget& budget, std::size_t kept_limit)
    : channels_(channels),
      width_(width),
      vertical_(height, fitted_height, budget, kept_limit),
      horizontal_(width, fitted_width, budget, kept_limit),
      intermediate_claim_(budget, bytes_of(bytes_of(width, channels * sizeof(float)), fitted_height)),
      intermediate_(std::size_t{width} * channels * fitted_height, 0.0F),
      vertical_sums_(vertical_.kept() ? 0 : fitted_height, 0.0F),
      vertical_runs_(vertical_.kept() ? 0 : fitted_height) {}

template <class T>
void Resampler<T>::add_row(const T* row) {
  const std::uint32_t source = next_row_++;
  const std::size_t row_length = std::size_t{width_} * channels_;
  const std::uint32_t outputs = vertical_.outputs();
  // Ranges start and end no earlier as o grows, so an output whose last tap has passed can be left
  // behind for good, and the loop below can stop at the first range that starts after this row.
  while (first_open_output_ < outputs &&
         vertical_.first(first_open_output_) + vertical_.count(first_open_output_) <= source)
    ++first_open_output_;
  for (std::uint32_t o = first_open_output_; o < outputs && vertical_.first(o) <= source; ++o) {
    const std::uint32_t k = source - vertical_.first(o);
    if (k >= vertical_.count(o)) continue;
    float weight = 0.0F;
    if (vertical_.kept()) {
      weight = vertical_.weight(o, k);
    } else {
      // The run starts at the output's first tap and is drawn from once per source row, which is
      // why rows must come in order with none left out.
      if (k == 0) vertical_runs_[o] = vertical_.run(o);
      weight = vertical_runs_[o].next();
      vertical_sums_[o] += weight;
    }
    float* out = intermediate_.data() + o * row_length;
    for (std::size_t j = 0; j < row_length; ++j) out[j] += weight * static_cast<float>(row[j]);
    charge_decode_time(row_length);
  }
}

template <class T>
std::vector<T> Resampler<T>::finish() {
  static constexpr float largest = static_cast<float>(std::numeric_limits<T>::max());
  // The filter's negative lobes can overshoot near sharp edges: for 8-bit samples a sum of -3.2
  // becomes 0 and 258.6 becomes 255.
  const auto to_sample = [](float sum) { return static_cast<T>(std::round(std::clamp(sum, 0.0F, largest))); };
  const std::size_t rows = vertical_.outputs();
  const std::size_t row_length = std::size_t{width_} * channels_;
  if (!vertical_.kept()) {
    for (std::size_t y = 0; y < rows; ++y)
      for (std::size_t j = 0; j < row_length; ++j) intermediate_[y * row_length + j] /= vertical_sums_[y];
  }
  const std::uint32_t width = horizontal_.outputs();
  std::vector<T> out(std::size_t{width} * rows * channels_);
  if (horizontal_.kept()) {
    T* target = out.data();
    for (std::size_t y = 0; y < rows; ++y) {
      charge_decode_time(row_length);
      const float* row = intermediate_.data() + y * row_length;
      for (std::uint32_t o = 0; o < width; ++o) {
        const float* in = row + std::size_t{horizontal_.first(o)} * channels_;
        for (std::size_t c = 0; c < channels_; ++c) {
          float sum = 0.0F;
          for (std::uint32_t k = 0; k < horizontal_.count(o); ++k) sum += horizontal_.weight(o, k) * in[k * channels_ + c];
          *target++ = to_sample(sum);
        }
      }
    }
    return out;
  }
  // Each weight is worked out once and applied to every row; the sums are divided at the end.
  std::vector<float> sums(rows * channels_);
  for (std::uint32_t o = 0; o < width; ++o) {
    std::fill(sums.begin(), sums.end(), 0.0F);
    float weights = 0.0F;
    // Points at the first tap in the top row; row y lies y * row_length further on, and tap k
    // another k * channels_.
    const float* column = intermediate_.data() + std::size_t{horizontal_.first(o)} * channels_;
    WeightRun run = horizontal_.run(o);
    for (std::uint32_t k = 0; k < horizontal_.count(o); ++k) {
      charge_decode_time(rows * channels_);
      const float weight = run.next();
      weights += weight;
      for (std::size_t y = 0; y < rows; ++y) {
        const float* in = column + y * row_length + std::size_t{k} * channels_;
        for (std::size_t c = 0; c < channels_; ++c) sums[y * channels_ + c] += weight * in[c];
      }
    }
    for (std::size_t y = 0; y < rows; ++y)
      for (std::size_t c = 0; c < channels_; ++c)
        out[(y * width + o) * channels_ + c] = to_sample(sums[y * channels_ + c] / weights);
  }
  return out;
}

// The member templates are defined in this source file, so a sample type needs its instantiation
// here to link.
template class Resampler<std::uint8_t>;
template class Resampler<std::uint16_t>;

}  // namespace lv::logo
