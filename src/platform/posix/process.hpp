#pragma once
#include "platform/platform.hpp"

namespace lv::platform::posix {
// The program is found on PATH and started directly, with no shell in between.
Result<ProcessOutcome> run_process(const ProcessRequest& request);
}  // namespace lv::platform::posix
