#include "platform/posix/cups_connection.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.hpp"

namespace lv::platform::posix {

namespace {

constexpr int timeout_ms = print_service_timeout_s * 1000;

std::string did_not_answer(const std::string& address) {
  return "The print service at " + address + " did not answer within " + std::to_string(print_service_timeout_s) +
         " s";
}

// One plain connect to the address, for its error number; 0 when it connects.
int connect_error(const http_addr_t& addr) {
  const int fd = ::socket(addr.addr.sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return errno;
  int error = 0;
  if (::connect(fd, &addr.addr, static_cast<socklen_t>(httpAddrLength(&addr))) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      socklen_t len = sizeof error;
      if (::poll(&p, 1, timeout_ms) <= 0)
        error = ETIMEDOUT;
      else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        error = errno;
    }
  }
  ::close(fd);
  return error;
}

// libcups reports every failed connect as "Host is down"; a plain connect to the same address
// tells the real cause (refused, unreachable, no such socket, or no answer in time).
std::string unreachable(const char* host, int port, const std::string& address) {
  http_addrlist_t* list = httpAddrGetList(host, AF_UNSPEC, std::to_string(port).c_str());
  if (list == nullptr) return "Cannot find the print service's host " + address;
  int error = 0;
  for (const http_addrlist_t* a = list; a != nullptr && error == 0; a = a->next) error = connect_error(a->addr);
  httpAddrFreeList(list);
  if (error == ETIMEDOUT) return did_not_answer(address);
  if (error == 0) return "Cannot reach the print service at " + address + ": " + cupsLastErrorString();
  return "Cannot reach the print service at " + address + ": " + os_error_text(error);
}

bool failed(ipp_status_t status) { return status > IPP_STATUS_OK_CONFLICTING; }

}  // namespace

CupsConnection::~CupsConnection() {
  if (http_ != nullptr) httpClose(http_);
}

int CupsConnection::give_up(http_t*, void* self) {
  static_cast<CupsConnection*>(self)->timed_out_ = true;
  return 0;
}

Result<void> CupsConnection::connect() {
  const std::string host = cupsServer();
  const int port = ippPort();
  address_ = host.starts_with('/') ? host : host + ":" + std::to_string(port);
  // Created unconnected first, so the wait for every later read and write can be bounded.
  http_ = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
  if (http_ == nullptr) return fail("Cannot find the print service at " + address_ + ": " + cupsLastErrorString());
  httpSetTimeout(http_, print_service_timeout_s, give_up, this);
  timed_out_ = false;
  if (httpReconnect2(http_, timeout_ms, nullptr) != 0) return fail(unreachable(host.c_str(), port, address_));
  return {};
}

Result<IppMessage> CupsConnection::exchange(IppMessage request, const char* resource) {
  timed_out_ = false;
  IppMessage answer(cupsDoRequest(http_, request.release(), resource));
  if (answer == nullptr || failed(cupsLastError())) return std::unexpected(last_failure());
  return answer;
}

Error CupsConnection::last_failure() const {
  if (timed_out_ || httpError(http_) == ETIMEDOUT) return {did_not_answer(address_)};
  const ipp_status_t status = cupsLastError();
  // The scheduler's own answer ("The printer or class does not exist.", "... is not accepting
  // jobs."); libcups files a broken conversation as an internal error instead.
  if (failed(status) && status != IPP_STATUS_ERROR_INTERNAL) return {cupsLastErrorString()};
  if (httpError(http_) != 0)
    return {"Lost the connection to the print service at " + address_ + ": " + os_error_text(httpError(http_))};
  const std::string said = cupsLastErrorString();
  if (failed(status) && !said.empty() && said != "Success") return {said};
  return {"The print service at " + address_ + " ended the conversation without an answer"};
}

std::string printer_uri(std::string_view name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "ipp://localhost/printers/";
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                       b == '.' || b == '_' || b == '~';
    if (plain) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(hex[b >> 4U]);
      uri.push_back(hex[b & 0xFU]);
    }
  }
  return uri;
}

}  // namespace lv::platform::posix
