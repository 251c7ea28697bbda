#include "logo/decode_time.hpp"

#include "platform/thread.hpp"

namespace lv::logo {

// The build sets LV_DECODE_TIME_FACTOR: 1 for optimised builds.
const std::chrono::milliseconds decode_time_limit{3000 * LV_DECODE_TIME_FACTOR};

namespace {

thread_local TimeBound* current_bound = nullptr;

}  // namespace

TimeBound::TimeBound(std::chrono::nanoseconds limit, CpuClock clock)
    : clock_(clock != nullptr ? clock : platform::thread_cpu_time), deadline_(clock_() + limit), outer_(current_bound) {
  current_bound = this;
}

TimeBound::~TimeBound() { current_bound = outer_; }

bool spend_decode_time(std::size_t work) noexcept {
  TimeBound* bound = current_bound;
  if (bound == nullptr) return true;
  if (bound->expired_) return false;
  bound->work_ += work;
  if (bound->work_ < TimeBound::work_between_readings) return true;
  bound->work_ = 0;
  if (bound->clock_() >= bound->deadline_) bound->expired_ = true;
  return !bound->expired_;
}

}  // namespace lv::logo
