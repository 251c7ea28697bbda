#include "platform/posix/write_all.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/platform.hpp"

namespace lv::platform::posix {

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace lv::platform::posix
