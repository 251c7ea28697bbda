#pragma once
// One conversation with the CUPS scheduler, never longer than print_service_timeout_s per step,
// whose failures name their real cause: the service not answering in time, refusing the
// connection, or the scheduler's own answer (no such queue, not accepting jobs, ...).
#include <cups/cups.h>

#include <memory>
#include <string>

#include "base/error.hpp"

namespace lv::platform::posix {

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

class CupsConnection {
 public:
  CupsConnection() = default;
  CupsConnection(const CupsConnection&) = delete;
  CupsConnection& operator=(const CupsConnection&) = delete;
  ~CupsConnection();

  // Connects to the scheduler the CUPS client library picks (CUPS_SERVER, client.conf or the
  // local one).
  Result<void> connect();

  // Sends the request and reads the whole answer; a transport failure, a timeout or an IPP error
  // status is a failure.
  Result<IppMessage> exchange(IppMessage request, const char* resource = "/");

  // The failure of the last libcups call made on this connection, named by its real cause.
  Error last_failure() const;

  http_t* http() const { return http_; }

  // "host:port", or the path of a local socket.
  const std::string& address() const { return address_; }

 private:
  static int give_up(http_t* http, void* self);

  http_t* http_ = nullptr;
  std::string address_;
  bool timed_out_ = false;
};

// The "ipp://localhost/printers/NAME" address of a queue, its name percent-encoded so that no
// character of it ("?", "#", "/", "%") can make the address name another queue.
std::string printer_uri(std::string_view name);

}  // namespace lv::platform::posix
