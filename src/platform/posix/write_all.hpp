#pragma once
// Writes bytes to an open file in as many calls as write(2) needs, retrying an interrupted call.
#include <string_view>

#include "base/error.hpp"

namespace lv::platform::posix {

Result<void> write_all(int fd, std::string_view bytes);

}  // namespace lv::platform::posix
