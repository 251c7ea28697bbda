#pragma once
// Whether the call whose body runs on this thread has been given up: its page has gone, or the
// application is closing. A body asks only where stopping is safe (a download, a listing, a child
// process whose work nothing else has received yet), never once a job is with the spooler.
#include <atomic>

namespace lv {

class CancelFlag {
 public:
  void cancel() { set_.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return set_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> set_{false};
};

namespace cancellation {

// The flag of the body running on this thread; none outside a worker.
inline const CancelFlag*& current() {
  thread_local const CancelFlag* flag = nullptr;
  return flag;
}

inline bool requested() {
  const CancelFlag* flag = current();
  return flag != nullptr && flag->cancelled();
}

// Makes `flag` the running body's for the scope's life.
class Scope {
 public:
  explicit Scope(const CancelFlag* flag) : previous_(current()) { current() = flag; }
  ~Scope() { current() = previous_; }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  const CancelFlag* previous_;
};

}  // namespace cancellation

// The rejection of a call given up before its end.
inline constexpr const char* cancelled_text = "the call was cancelled: the page that made it has gone";

}  // namespace lv
