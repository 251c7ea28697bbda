/*
 * Answers HTTP requests on the loopback address, each connection in a thread of its own, so that a
 * slow answer holds up no other. The constructor opens the listener and starts the acceptor
 * thread, which hands each accepted socket to serve(); that notes the path, waits if asked,
 * answers once and closes. mutex_ guards both the noted paths and the growing list of threads.
 */
#include "desktop/win32/logo_wait_server.hpp"

#include <ws2tcpip.h>

#include <charconv>

namespace lv::testing {

namespace {

// send() may take only a part, so what it took is cut off the front until nothing is left; an
// error ends the sending silently.
void send_all(SOCKET connection, std::string_view data) {
  while (!data.empty()) {
    const int sent = ::send(connection, data.data(), static_cast<int>(data.size()), 0);
    if (sent <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
}

std::string response(std::string_view status, std::string_view content_type, std::string_view body) {
  return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: " + std::string(content_type) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

}  // namespace

LogoWaitServer::LogoWaitServer(std::string logo) : logo_(std::move(logo)) {
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // The port stays 0, so the system picks a free one, and getsockname() reads back which it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (listener_ == INVALID_SOCKET || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, SOMAXCONN) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // With listener_ invalid again, listening() is false and the destructor finds nothing to close
    // or join.
    if (listener_ != INVALID_SOCKET) ::closesocket(listener_);
    listener_ = INVALID_SOCKET;
    return;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] {
    for (;;) {
      const SOCKET connection = ::accept(listener_, nullptr, nullptr);
      if (connection == INVALID_SOCKET) return;  // the listener was closed
      const std::scoped_lock lock(mutex_);
      connections_.emplace_back([this, connection] { serve(connection); });
    }
  });
}

LogoWaitServer::~LogoWaitServer() {
  // Closing the listener makes accept() fail, which ends the acceptor; once that is joined,
  // connections_ can no longer grow and is walked without the lock.
  if (listener_ != INVALID_SOCKET) ::closesocket(listener_);
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
  ::WSACleanup();
}

std::string LogoWaitServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LogoWaitServer::requested() const {
  const std::scoped_lock lock(mutex_);
  return requested_;
}

void LogoWaitServer::serve(SOCKET connection) {
  std::string head;
  char chunk[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const int got = ::recv(connection, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    head.append(chunk, static_cast<std::size_t>(got));
  }
  // "GET <path> HTTP/1.1"
  const std::size_t start = head.find(' ') + 1;
  const std::string path = head.substr(start, head.find(' ', start) - start);
  {
    const std::scoped_lock lock(mutex_);
    // Noted before the wait, so requested() shows a request whose answer is still due.
    requested_.push_back(path);
  }
  constexpr std::string_view wait_prefix = "/wait/";
  std::string_view rest = path;
  if (rest.starts_with(wait_prefix)) {
    rest.remove_prefix(wait_prefix.size());
    unsigned wait_ms = 0;
    // "/wait/250/logo.png" is "250/logo.png" here: 250 is read, end stands at the slash and
    // "/logo.png" is left. For "/wait/logo.png" no number is found, "logo.png" is left and the 404
    // comes at once.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), wait_ms);
    if (error == std::errc()) {
      ::Sleep(wait_ms);
      rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    }
  }
  if (rest == "/logo.png")
    send_all(connection, response("200 OK", "image/png", logo_));
  else
    send_all(connection, response("404 Not Found", "text/html", "<html><body>not found</body></html>"));
  ::shutdown(connection, SD_SEND);
  ::closesocket(connection);
}

}  // namespace lv::testing
