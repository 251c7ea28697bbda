#pragma once
// The local logo server (logo_server.py) for the download tests: started on first use on
// 127.0.0.1 with free ports, stopped when the test program ends.
#include <cstdint>
#include <string>
#include <string_view>

#include "fixtures.hpp"

namespace lv::logo::testing {

class LogoServer {
 public:
  // The running server; a test that cannot start it fails.
  static LogoServer& get();

  std::string url(std::string_view path) const;        // http://127.0.0.1:<port><path>
  std::string secure_url(std::string_view path) const;  // https://127.0.0.1:<port><path>
  std::uint16_t port() const { return http_port_; }

  void stop();

 private:
  int pid_ = -1;
  std::uint16_t http_port_ = 0;
  std::uint16_t https_port_ = 0;
};

}  // namespace lv::logo::testing
