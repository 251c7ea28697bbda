#pragma once
// A private CUPS scheduler and a network receipt printer on 127.0.0.1, for tests and benchmarks
// that need the real print service: each scheduler has its own configuration, spool, cache, state
// and logs under a folder of the caller's, and answers only there.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.hpp"

extern char** environ;

namespace lv::testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// A loopback socket bound to a port the system picked.
inline int bound_socket(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = loopback(0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind failed");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

inline bool accepts_connections(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in addr = loopback(port);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Plays a network receipt printer on 127.0.0.1: takes connections one after another and keeps
// every byte of each until the sender closes.
class ReceiptPrinterListener {
 public:
  ReceiptPrinterListener() : fd_(bound_socket(port_)) {
    ::listen(fd_, 4);
    thread_ = std::thread([this] { serve(); });
  }
  ReceiptPrinterListener(const ReceiptPrinterListener&) = delete;
  ReceiptPrinterListener& operator=(const ReceiptPrinterListener&) = delete;
  ~ReceiptPrinterListener() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  std::uint16_t port() const { return port_; }

  // The bytes of the first connection, once it has closed; nothing when none came in time.
  std::optional<std::string> wait_for_job(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    if (!received_.wait_for(lock, limit, [this] { return !jobs_.empty(); })) return std::nullopt;
    return jobs_.front();
  }

  std::size_t jobs_received() {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }

 private:
  // Every wait is a short poll, so the destructor can always stop the thread.
  bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 100) > 0;
  }

  void serve() {
    while (!stop_) {
      if (!readable(fd_)) continue;
      const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      std::string data;
      char buf[4096];
      while (!stop_) {
        if (!readable(conn)) continue;
        const ssize_t n = ::read(conn, buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
      }
      ::close(conn);
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(data));
      received_.notify_all();
    }
  }

  std::uint16_t port_ = 0;
  int fd_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable received_;
  std::vector<std::string> jobs_;
  std::thread thread_;
};

// A cupsd of our own: configuration, spool, cache, state and logs all under `root`, listening
// only on 127.0.0.1, open to every request from there. Stopped when destroyed.
class PrivateCups {
 public:
  explicit PrivateCups(const std::filesystem::path& root) : root_(root) {
    {
      // Take a free port and let it go again for cupsd.
      const int probe = bound_socket(port_);
      ::close(probe);
    }
    for (const char* dir : {"conf", "spool/tmp", "cache", "state", "log"}) std::filesystem::create_directories(root / dir);
    std::ofstream(root / "conf/cupsd.conf") << "Listen 127.0.0.1:" << port_ << "\n"
                                            << "Browsing Off\nWebInterface No\nLogLevel info\n"
                                            << "ErrorPolicy abort-job\nDefaultAuthType None\n"
                                            << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                            << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(root / "conf/cups-files.conf") << "ServerRoot " << (root / "conf").string() << "\n"
                                                 << "RequestRoot " << (root / "spool").string() << "\n"
                                                 << "TempDir " << (root / "spool/tmp").string() << "\n"
                                                 << "CacheDir " << (root / "cache").string() << "\n"
                                                 << "StateDir " << (root / "state").string() << "\n"
                                                 << "AccessLog " << (root / "log/access_log").string() << "\n"
                                                 << "ErrorLog " << (root / "log/error_log").string() << "\n"
                                                 << "PageLog " << (root / "log/page_log").string() << "\n"
                                                 << "Printcap " << (root / "state/printcap").string() << "\n";
    start();
  }
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;
  ~PrivateCups() { stop(); }

  bool ready() const { return ready_; }
  std::uint16_t port() const { return port_; }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string error_log() const { return read_text(root_ / "log/error_log") + read_text(root_ / "log/cupsd.out"); }

  // Frozen, it still takes connections (the system queues them) but answers nothing.
  void freeze() { ::kill(pid_, SIGSTOP); }
  void thaw() { ::kill(pid_, SIGCONT); }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    for (const auto until = Clock::now() + 10s; Clock::now() < until; std::this_thread::sleep_for(20ms)) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  void start() {
    const std::string conf = (root_ / "conf/cupsd.conf").string();
    const std::string files = (root_ / "conf/cups-files.conf").string();
    const std::string out = (root_ / "log/cupsd.out").string();
    std::vector<std::string> args{"/usr/sbin/cupsd", "-f", "-c", conf, "-s", files};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // In a session of its own: a scheduler stopped with SIGSTOP stays stopped, whatever becomes of
    // the test's own process group.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = -1;
      return;
    }
    // Ready once it accepts connections; given up after 20 seconds or when it exits.
    for (const auto until = Clock::now() + 20s; Clock::now() < until; std::this_thread::sleep_for(50ms)) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      if (accepts_connections(port_)) {
        ready_ = true;
        return;
      }
    }
  }

  std::filesystem::path root_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// A CUPS tool or lvctl, never allowed to run longer than a minute.
inline platform::ProcessOutcome tool(const std::vector<std::string>& args) {
  platform::ProcessRequest request{.program = "timeout", .args = {"60"}, .capture_output = true};
  request.args.reserve(args.size() + 1);
  request.args.insert(request.args.end(), args.begin(), args.end());
  auto outcome = platform::system_platform().run_process(request);
  if (!outcome) return {.exit_code = 255, .out = {}, .err = outcome.error().text};
  return *outcome;
}

}  // namespace lv::testing
