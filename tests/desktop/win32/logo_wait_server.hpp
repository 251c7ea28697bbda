#pragma once
// A local HTTP server for logo calls from the app under test, on 127.0.0.1 and a free port, in a
// thread of the test program:
//   /wait/<ms>/logo.png   waits that long, then answers with the logo
//   /logo.png             the logo at once
//   anything else         404
#include <winsock2.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lv::testing {

class LogoWaitServer {
 public:
  explicit LogoWaitServer(std::string logo);
  LogoWaitServer(const LogoWaitServer&) = delete;
  LogoWaitServer& operator=(const LogoWaitServer&) = delete;
  ~LogoWaitServer();

  bool listening() const { return listener_ != INVALID_SOCKET; }
  std::string url(std::string_view path) const;  // http://127.0.0.1:<port><path>
  // The paths asked for, in the order the requests arrived.
  std::vector<std::string> requested() const;

 private:
  void serve(SOCKET connection);

  std::string logo_;
  SOCKET listener_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> connections_;
  mutable std::mutex mutex_;
  std::vector<std::string> requested_;
};

}  // namespace lv::testing
