/*
 * Runs work on a new thread with a chosen stack size while the caller waits, and reads the CPU
 * time the calling thread has used.
 */
#include "platform/thread.hpp"

#include <pthread.h>
#include <time.h>

#include "platform/platform.hpp"

namespace lv::platform {

namespace {

struct Task {
  std::string name;
  std::function<void()> work;
};

void* start(void* arg) {
  auto* task = static_cast<Task*>(arg);
  // Linux allows 15 characters and the terminating nul.
  ::pthread_setname_np(::pthread_self(), task->name.substr(0, 15).c_str());
  task->work();
  return nullptr;
}

}  // namespace

Result<void> run_on_thread(const std::string& name, std::size_t stack_size, std::function<void()> work) {
  // The new thread gets only a pointer to this local, which stays valid because the join below
  // comes before the return.
  Task task{name, std::move(work)};
  pthread_attr_t attr;
  if (const int rc = ::pthread_attr_init(&attr); rc != 0) return fail(os_error_text(rc));
  // A size the system refuses, such as one below its minimum, skips the creation and is reported
  // after the attributes are destroyed.
  int rc = ::pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  if (rc == 0) rc = ::pthread_create(&thread, &attr, start, &task);
  ::pthread_attr_destroy(&attr);
  if (rc != 0) return fail(os_error_text(rc));
  ::pthread_join(thread, nullptr);
  return {};
}

std::chrono::nanoseconds thread_cpu_time() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace lv::platform
