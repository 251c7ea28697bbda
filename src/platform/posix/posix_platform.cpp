// The Linux implementation of the platform services.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/text.hpp"
#include "platform/platform.hpp"
#include "platform/posix/cups_spooler.hpp"
#include "platform/posix/process.hpp"
#include "platform/posix/write_all.hpp"

namespace lv::platform {

std::string os_error_text(int code) {
  char buf[256];
  // GNU strerror_r returns the message, which may or may not live in buf.
  const char* message = ::strerror_r(code, buf, sizeof buf);
  std::string text(text::trim_white_space(message));
  return text + " (os error " + std::to_string(code) + ")";
}

namespace {

class PosixPlatform final : public Platform {
 public:
  Os os() const override { return Os::linux; }

  Result<ProcessOutcome> run_process(const ProcessRequest& request) override {
    return posix::run_process(request);
  }

  Result<std::filesystem::path> temp_dir() override {
    const char* dir = std::getenv("TMPDIR");
    return std::filesystem::path(dir != nullptr && *dir != '\0' ? dir : "/tmp");
  }

  Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) override {
    // The preview file has a predictable name in a folder other users can write to: never follow
    // a link planted there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(os_error_text(errno));
    Result<void> written = posix::write_all(fd, bytes);
    if (::close(fd) != 0 && written) written = fail(os_error_text(errno));
    return written;
  }

  std::optional<std::string> environment_variable(std::string_view name) override {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !text::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
  }

  std::unique_ptr<Spooler> spooler() override { return posix::make_cups_spooler(); }
};

}  // namespace

Platform& system_platform() {
  static PosixPlatform platform;
  return platform;
}

std::string path_text(const std::filesystem::path& path) { return text::decode_utf8_lossy(path.native()); }

std::filesystem::path text_path(std::string_view utf8) { return std::string(utf8); }

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return {argv + std::min(argc, 1), argv + argc};
}

// Streams are bytes already.
void use_binary_standard_streams() {}

}  // namespace lv::platform
