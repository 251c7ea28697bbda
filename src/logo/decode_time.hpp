#pragma once
// The CPU time that one logo's decoding and conversion may take. The work is charged where it
// happens (the rows a decoder produces, the bytes a codec reads, the scans of a progressive JPEG,
// the resampler's loops), and the thread's CPU clock is read only after so much work, so the
// check costs next to nothing. The bound follows the thread that decodes: the codecs' callbacks,
// the row sink and the resampler charge it without each being handed it.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace lv::logo {

// A 50-megapixel photo takes at most about 2 s of CPU in the release build (a progressive JPEG;
// a baseline one or a PNG less), the resampling included; a file that needs more than another
// second beyond that is not a logo. Builds without optimisation do our own part of the work
// several times slower, so their bound is wider (see decode_time.cpp).
extern const std::chrono::milliseconds decode_time_limit;

// Thrown out of our own loops when the time is up, as std::bad_alloc is when the memory is.
struct DecodeTimeExceeded {};

// The CPU time used so far by the thread that decodes.
using CpuClock = std::chrono::nanoseconds (*)() noexcept;

// While it lives, bounds the work that this thread charges (below). Bounds nest: work is charged
// to each bound in force, so an outer bound that is tighter holds too.
class TimeBound {
 public:
  explicit TimeBound(std::chrono::nanoseconds limit = decode_time_limit, CpuClock clock = nullptr);
  ~TimeBound();
  TimeBound(const TimeBound&) = delete;
  TimeBound& operator=(const TimeBound&) = delete;

  // Whether the time ran out.
  bool expired() const noexcept { return expired_; }

  // About this much work (a unit is roughly a byte touched once) passes between readings of the
  // clock: well under a millisecond of work.
  static constexpr std::uint64_t work_between_readings = std::uint64_t{1} << 18;

 private:
  friend bool spend_decode_time(std::size_t work) noexcept;
  friend bool decode_time_is_up() noexcept;
  bool spend(std::size_t work) noexcept;

  CpuClock clock_;
  std::chrono::nanoseconds deadline_;
  std::uint64_t work_ = 0;
  bool expired_ = false;
  TimeBound* outer_;
};

// Charges `work` units to the bounds in force on this thread (none: nothing to charge). Answers
// false once the time of one of them is up, and from then on; for callbacks that leave a codec in
// its own way.
bool spend_decode_time(std::size_t work) noexcept;

// Whether the time of a bound in force on this thread is up: a failure after that is its doing.
bool decode_time_is_up() noexcept;

// The same for our own loops: throws DecodeTimeExceeded once the time is up.
inline void charge_decode_time(std::size_t work) {
  if (!spend_decode_time(work)) throw DecodeTimeExceeded{};
}

}  // namespace lv::logo
