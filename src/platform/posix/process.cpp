#include "platform/posix/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "base/cancellation.hpp"
#include "base/text.hpp"
#include "platform/posix/fd.hpp"

extern char** environ;

namespace lv::platform::posix {

namespace {

Result<std::array<Fd, 2>> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error_text(errno));
  return std::array<Fd, 2>{Fd(fds[0]), Fd(fds[1])};
}

// How often a waiting call looks whether it was given up.
constexpr int cancel_check_ms = 50;

// Reads both pipes until both are closed, so a child that fills one while we wait on the
// other cannot deadlock. A call given up ends the reading.
Result<void> drain(Fd& out_fd, Fd& err_fd, std::string& out, std::string& err) {
  std::array<char, 65536> buf{};
  while (out_fd.get() >= 0 || err_fd.get() >= 0) {
    if (cancellation::requested()) return fail(cancelled_text);
    std::array<pollfd, 2> p{{{out_fd.get(), POLLIN, 0}, {err_fd.get(), POLLIN, 0}}};
    if (::poll(p.data(), p.size(), cancel_check_ms) < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (p[i].fd < 0 || p[i].revents == 0) continue;
      Fd& fd = i == 0 ? out_fd : err_fd;
      std::string& sink = i == 0 ? out : err;
      const ssize_t n = ::read(fd.get(), buf.data(), buf.size());
      if (n > 0) {
        sink.append(buf.data(), static_cast<std::size_t>(n));
      } else if (n == 0) {
        fd.reset();
      } else if (errno != EINTR && errno != EAGAIN) {
        return fail(os_error_text(errno));
      }
    }
  }
  return {};
}

// Waits for the child's end; a call given up ends the child first, so no process outlives it.
Result<std::uint32_t> wait_for(pid_t pid) {
  int status = 0;
  for (int pause_ms = 1;;) {
    // The child is not reaped before waitpid says so, so its number is still its own.
    const bool given_up = cancellation::requested();
    if (given_up) ::kill(pid, SIGKILL);
    const pid_t ended = ::waitpid(pid, &status, given_up ? 0 : WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) return fail(os_error_text(errno));
    if (ended == 0) {
      ::poll(nullptr, 0, pause_ms);
      pause_ms = std::min(pause_ms * 2, cancel_check_ms);
    }
  }
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  // A process ended by a signal reports 128 + the signal number, as shells do.
  return static_cast<std::uint32_t>(128 + WTERMSIG(status));
}

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

}  // namespace

Result<ProcessOutcome> run_process(const ProcessRequest& request) {
  if (auto clean = text::refuse_nul_bytes(request.program, request.args); !clean)
    return std::unexpected(std::move(clean.error()));
  if (request.program.empty()) return fail("program not found: the name is empty");

  std::vector<char*> argv;
  argv.reserve(request.args.size() + 2);
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const std::string& arg : request.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  Fd out_read, out_write, err_read, err_write;
  if (request.capture_output) {
    auto out_pipe = make_pipe();
    if (!out_pipe) return std::unexpected(out_pipe.error());
    auto err_pipe = make_pipe();
    if (!err_pipe) return std::unexpected(err_pipe.error());
    out_read = std::move((*out_pipe)[0]);
    out_write = std::move((*out_pipe)[1]);
    err_read = std::move((*err_pipe)[0]);
    err_write = std::move((*err_pipe)[1]);
    ::posix_spawn_file_actions_adddup2(actions.get(), out_write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), err_write.get(), STDERR_FILENO);
  } else {
    // Output that nobody reads goes nowhere, so it cannot mix with our own replies.
    ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }

  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, request.program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (rc != 0) {
    if (rc == ENOENT) return fail("program not found: " + request.program);
    return fail(os_error_text(rc));
  }

  ProcessOutcome outcome;
  Result<void> drained{};
  if (request.capture_output) {
    out_write.reset();
    err_write.reset();
    drained = drain(out_read, err_read, outcome.out, outcome.err);
    out_read.reset();
    err_read.reset();
  }
  auto code = wait_for(pid);
  if (!code) return std::unexpected(code.error());
  if (!drained) return std::unexpected(drained.error());
  if (cancellation::requested()) return fail(cancelled_text);
  outcome.exit_code = *code;
  return outcome;
}

}  // namespace lv::platform::posix
