#pragma once
// Runs work on a new thread with a stack of a given size and waits for it.
#include <cstddef>
#include <functional>
#include <string>

#include "base/error.hpp"

namespace lv::platform {

// The thread carries `name` (cut to what the system allows). An Error when the thread cannot
// be created; then `work` has not run.
Result<void> run_on_thread(const std::string& name, std::size_t stack_size, std::function<void()> work);

}  // namespace lv::platform
