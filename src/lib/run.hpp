#pragma once
// The process's one routine: assemble the application and run it until its window closes.

namespace lv::app {

// Never returns: the process ends with 0 when the window is closed and with 101 when the
// application cannot be built or run.
[[noreturn]] void run();

}  // namespace lv::app
