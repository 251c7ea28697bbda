#pragma once
#include "platform/platform.hpp"

namespace lv::platform::win32 {
// CreateProcessW with the program found by find_program and one command line joined by the
// standard quoting rules; no console window; environment and folder inherited.
Result<ProcessOutcome> run_process(const ProcessRequest& request);
}  // namespace lv::platform::win32
