/*
 * Limits the CPU time of decoding on each thread. Live bounds form a thread-local chain from
 * innermost to outermost, and reported work is charged to each of them.
 */
#include "logo/decode_time.hpp"

#include "platform/thread.hpp"

namespace lv::logo {

// The build sets LV_DECODE_TIME_FACTOR: 1 for optimised builds.
const std::chrono::milliseconds decode_time_limit{3000 * LV_DECODE_TIME_FACTOR};

namespace {

thread_local TimeBound* current_bound = nullptr;

}  // namespace

// outer_ must take the previous innermost bound before the body replaces it.
TimeBound::TimeBound(std::chrono::nanoseconds limit, CpuClock clock)
    : clock_(clock != nullptr ? clock : platform::thread_cpu_time), deadline_(clock_() + limit), outer_(current_bound) {
  current_bound = this;
}

// Bounds must end in reverse order of creation, on the thread that made them.
TimeBound::~TimeBound() { current_bound = outer_; }

// Reads the clock only once enough work has gathered; expiry is permanent.
bool TimeBound::spend(std::size_t work) noexcept {
  if (expired_) return false;
  work_ += work;
  if (work_ < work_between_readings) return true;
  work_ = 0;
  expired_ = clock_() >= deadline_;
  return !expired_;
}

bool spend_decode_time(std::size_t work) noexcept {
  bool left = true;
  // spend comes before &&, so outer bounds are charged even after an inner one expires.
  for (TimeBound* bound = current_bound; bound != nullptr; bound = bound->outer_) left = bound->spend(work) && left;
  return left;
}

// Reads no clock: reports only expiry that an earlier spend noticed.
bool decode_time_is_up() noexcept {
  for (const TimeBound* bound = current_bound; bound != nullptr; bound = bound->outer_)
    if (bound->expired_) return true;
  return false;
}

}  // namespace lv::logo
