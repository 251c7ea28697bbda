#pragma once
// The process's one routine: assemble the application and run it until its window closes.

#include <string_view>

namespace lv::app {

// Never returns: the process ends with 0 when the window is closed and with 101 when the
// application cannot be built or run. `dev_server` is empty but in a development build, where it
// names the development server's origin that the window loads its pages from.
[[noreturn]] void run(std::string_view dev_server);

}  // namespace lv::app
