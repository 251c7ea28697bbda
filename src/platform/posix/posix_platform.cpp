// The Linux implementation of the platform services.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/text.hpp"
#include "platform/platform.hpp"
#include "platform/posix/cups_job_status.hpp"
#include "platform/posix/cups_printers.hpp"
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

  // Other users can write to the shared temporary folder, so the preview files live in a folder
  // of this user's own, checked every time because someone else may have made it first. A relative
  // TMPDIR is ignored: the paths handed to programs must never read as options.
  Result<std::filesystem::path> temp_dir() override {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    const std::filesystem::path dir = base / ("lumenvale-" + std::to_string(::geteuid()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error_text(errno));
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) return fail(os_error_text(errno));
    const std::string shown = path_text(dir);
    if (!S_ISDIR(info.st_mode)) return fail(shown + " is not a folder");
    if (info.st_uid != ::geteuid()) return fail(shown + " belongs to another user");
    if ((info.st_mode & 077) != 0) return fail(shown + " is open to other users");
    return dir;
  }

  // Never through a link, never blocking on a FIFO, and never into a file that is not this user's
  // own regular file; an existing file is emptied only once it passed those checks.
  Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return fail(os_error_text(errno));
    Result<void> written;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
      written = fail(os_error_text(errno));
    else if (!S_ISREG(info.st_mode))
      written = fail(path_text(path) + " is not a regular file");
    else if (info.st_uid != ::geteuid())
      written = fail(path_text(path) + " belongs to another user");
    else if (::ftruncate(fd, 0) != 0)
      written = fail(os_error_text(errno));
    if (written) written = posix::write_all(fd, bytes);
    if (::close(fd) != 0 && written) written = fail(os_error_text(errno));
    return written;
  }

  std::optional<std::string> environment_variable(std::string_view name) override {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !text::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
  }

  std::unique_ptr<Spooler> spooler() override { return posix::make_cups_spooler(); }

  Result<std::vector<InstalledPrinter>> installed_printers() override { return posix::cups_installed_printers(); }

  Result<std::optional<JobStatus>> job_status(std::string_view printer_name, std::int64_t job_id) override {
    return posix::cups_job_status(printer_name, job_id);
  }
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

// A closed descriptor gets /dev/null opened for reading only: the lowest free number is taken, so
// it lands on the closed one, and a write to it fails with EBADF.
void hold_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held != fd && held >= 0) ::close(held);
  }
}

}  // namespace lv::platform
