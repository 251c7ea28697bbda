// One instance per user and data folder on Linux: a lock file in the data folder, held with flock
// (the system lets go of it when its process ends, however it ends), and a unix socket in the
// user's runtime folder on which the instance that holds the lock answers later launches from the
// GLib main loop. Only a process of the same user is answered, and all it can ask is that the
// window comes to the front.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <glib-unix.h>
#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "base/sha256.hpp"
#include "base/text.hpp"
#include "platform/platform.hpp"
#include "platform/posix/fd.hpp"
#include "webview/data_folder.hpp"
#include "webview/single_instance.hpp"

namespace lv::webview {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::posix::Fd;

constexpr std::string_view raise_request = "raise\n";
constexpr std::string_view raised_answer = "raised\n";

// Where the instance over `data_dir` answers: the runtime folder, which only its user can enter
// and which the system empties at logout; the data folder where a session has none.
fs::path socket_path(const fs::path& data_dir, std::string_view app_name) {
  const std::string key = sha256_hex(platform::path_text(data_dir)).substr(0, 16);
  const std::string name = text::ascii_lower(app_name) + "-" + key + ".sock";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  if (runtime != nullptr && fs::path(runtime).is_absolute() && fs::is_directory(runtime, ec)) return fs::path(runtime) / name;
  return data_dir / name;
}

std::optional<sockaddr_un> address_of(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

Fd unix_socket() { return Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

// Waits until `fd` is readable, or the deadline passes.
bool readable_by(int fd, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Asks the instance answering at `path` to show its window: true once it said it did. A socket
// nobody answers on (the instance died, or is closing) says no at once.
bool knock(const fs::path& path, Clock::time_point deadline) {
  const auto address = address_of(path);
  Fd fd = unix_socket();
  if (!address || fd.get() < 0) return false;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) return false;
  if (::send(fd.get(), raise_request.data(), raise_request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(raise_request.size())) return false;
  std::string reply;
  while (reply.size() < raised_answer.size() && readable_by(fd.get(), deadline)) {
    char buffer[16];
    const ssize_t got = ::recv(fd.get(), buffer, sizeof(buffer), 0);
    if (got <= 0) return false;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  return reply == raised_answer;
}

bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}  // namespace

struct InstanceClaim::State {
  Fd lock;  // held for the life of the process
  fs::path socket;
  Fd listener;
  guint watch = 0;
  std::function<bool()> raise;

  // Main loop: one later launch knocks; it is answered, then the window comes to the front.
  static gboolean on_knock(gint fd, GIOCondition, gpointer data) {
    auto& self = *static_cast<State*>(data);
    Fd caller(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (caller.get() < 0 || !same_user(caller.get())) return G_SOURCE_CONTINUE;
    std::string got;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(1);
    while (got.size() < raise_request.size() && readable_by(caller.get(), deadline)) {
      char buffer[16];
      const ssize_t n = ::recv(caller.get(), buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    // A window already going is not handed over to: the caller is left without an answer and
    // waits for this process to end.
    if (got != raise_request || !self.raise()) return G_SOURCE_CONTINUE;
    ::send(caller.get(), raised_answer.data(), raised_answer.size(), MSG_NOSIGNAL);
    return G_SOURCE_CONTINUE;
  }
};

InstanceClaim::InstanceClaim(std::unique_ptr<State> state) : state_(std::move(state)) {}

InstanceClaim::~InstanceClaim() { stop_answering(); }

void InstanceClaim::answer(std::function<bool()> raise) {
  State& state = *state_;
  state.raise = std::move(raise);
  const auto address = address_of(state.socket);
  Fd listener = unix_socket();
  // A socket left by an instance that died: the lock is ours now, so it is nobody's.
  ::unlink(state.socket.c_str());
  if (!address || listener.get() < 0 ||
      ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
      ::chmod(state.socket.c_str(), 0600) != 0 || ::listen(listener.get(), 8) != 0) {
    // Still the one instance; a later launch waits for this one to end instead.
    std::cerr << "cannot answer later launches at " << platform::path_text(state.socket) << ": "
              << platform::os_error_text(errno) << std::endl;
    return;
  }
  state.listener = std::move(listener);
  state.watch = g_unix_fd_add(state.listener.get(), G_IO_IN, &State::on_knock, &state);
}

void InstanceClaim::stop_answering() {
  State& state = *state_;
  if (state.watch != 0) g_source_remove(state.watch);
  state.watch = 0;
  if (state.listener.get() >= 0) {
    ::unlink(state.socket.c_str());
    state.listener = Fd();
  }
}

Result<std::unique_ptr<InstanceClaim>> claim_instance(const fs::path& data_dir, std::string_view app_name,
                                                      std::chrono::milliseconds patience) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return fail("cannot create the data folder " + platform::path_text(data_dir) + ": " + ec.message());
  const fs::path lock_path = data_dir / instance_lock_entry;
  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.get() < 0)
    return fail("cannot open " + platform::path_text(lock_path) + ": " + platform::os_error_text(errno));

  auto state = std::make_unique<InstanceClaim::State>();
  state->socket = socket_path(data_dir, app_name);
  const Clock::time_point deadline = Clock::now() + patience;
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      state->lock = std::move(lock);
      return std::make_unique<InstanceClaim>(std::move(state));
    }
    if (errno != EWOULDBLOCK && errno != EINTR)
      return fail("cannot lock " + platform::path_text(lock_path) + ": " + platform::os_error_text(errno));
    if (knock(state->socket, deadline)) return nullptr;
    if (Clock::now() >= deadline)
      return fail("another instance runs over " + platform::path_text(data_dir) + " and neither answers nor ends");
    // Starting (not answering yet) or closing (answering no more): asked again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace lv::webview
