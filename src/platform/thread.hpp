#pragma once
// Runs work on a new thread with a stack of a given size and waits for it; the CPU time a thread
// has used.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "base/error.hpp"

namespace lv::platform {

// The thread carries `name` (cut to what the system allows). An Error when the thread cannot
// be created; then `work` has not run.
Result<void> run_on_thread(const std::string& name, std::size_t stack_size, std::function<void()> work);

// The CPU time (user and system) that the calling thread has used since it started: what its work
// costs, whatever else the machine is doing.
std::chrono::nanoseconds thread_cpu_time() noexcept;

}  // namespace lv::platform
