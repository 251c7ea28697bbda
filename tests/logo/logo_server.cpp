/*
 * Runs a Python server script as a child process and hands tests the addresses it listens on. The
 * first call to get() spawns the script with its standard output on a pipe, reads one line holding
 * the HTTP and HTTPS ports, and stores them with the process id; later calls return the same
 * object. It also sets `running`, through which the test environment stops the child after the
 * last test.
 */
#include "logo/logo_server.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace lv::logo::testing {

namespace {

// Reads the first line the server prints, waiting at most ten seconds for it.
std::string read_line(int fd) {
  std::string line;
  // One deadline covers the whole line, so output arriving in small pieces cannot extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  return line;
}

LogoServer* running = nullptr;

class StopServer : public ::testing::Environment {
 public:
  void TearDown() override {
    if (running != nullptr) running->stop();
  }
};

// Registered during static initialisation, since GoogleTest wants its environments before the
// tests run; it takes ownership of the object.
const auto* const stop_at_end = ::testing::AddGlobalTestEnvironment(new StopServer);

}  // namespace

LogoServer& LogoServer::get() {
  static LogoServer server;
  if (server.pid_ > 0) return server;
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string script = LOGO_SERVER_SCRIPT, fixtures = LOGO_FIXTURES, python = "/usr/bin/python3";
  char* argv[] = {python.data(), script.data(), fixtures.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must be closed before reading. With it open, a child that
  // exits without printing would give no end of file, and read_line would wait out its ten
  // seconds.
  close(out[1]);
  const std::string line = spawned == 0 ? read_line(out[0]) : std::string();
  close(out[0]);
  std::istringstream ports(line);
  unsigned http = 0, https = 0;
  // An empty line or a single number fails here too; the child is then killed and reaped before
  // the throw.
  if (spawned != 0 || !(ports >> http >> https)) {
    if (spawned == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    throw std::runtime_error("the logo test server did not start");
  }
  server.pid_ = pid;
  server.http_port_ = static_cast<std::uint16_t>(http);
  server.https_port_ = static_cast<std::uint16_t>(https);
  running = &server;
  return server;
}

// Waiting after SIGTERM reaps the child. Resetting the id makes a second call do nothing and lets
// get() start a new server.
void LogoServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string LogoServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + std::string(path);
}

std::string LogoServer::secure_url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(https_port_) + std::string(path);
}

}  // namespace lv::logo::testing
