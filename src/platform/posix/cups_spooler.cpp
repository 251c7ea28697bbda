#include "platform/posix/cups_spooler.hpp"

#include <cups/cups.h>
#include <sys/socket.h>

#include <string>

#include "platform/platform.hpp"

namespace lv::platform::posix {

namespace {

constexpr int connect_timeout_ms = 30000;

// Every byte but ASCII letters, digits and "-._~" is percent-encoded, so no character of a name
// ("?", "#", "/", "%") can make the address name another queue.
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

bool failed(ipp_status_t status) { return status > IPP_STATUS_OK_CONFLICTING; }

// "host:port", or the path of a local socket.
std::string server_address() {
  const std::string server = cupsServer();
  if (server.starts_with('/')) return server;
  return server + ":" + std::to_string(ippPort());
}

// CUPS takes a raw job as Create-Job followed by one Send-Document whose data is streamed.
class CupsSpooler final : public Spooler {
 public:
  CupsSpooler() = default;
  CupsSpooler(const CupsSpooler&) = delete;
  CupsSpooler& operator=(const CupsSpooler&) = delete;
  ~CupsSpooler() override { close_printer(); }

  Result<void> open_printer(std::string_view printer_name) override {
    // Created unconnected first, so a failed connect leaves its error readable on the connection.
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
    if (http_ == nullptr) return fail(cupsLastErrorString());
    if (httpReconnect2(http_, connect_timeout_ms, nullptr) != 0)
      return fail("cannot reach the print server " + server_address() + ": " + os_error_text(httpError(http_)));
    printer_ = printer_name;

    // The scheduler creates jobs only for queues it has; asking first makes an unknown queue fail
    // here, with the scheduler's own message, before anything is queued.
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const std::string uri = printer_uri(printer_name);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ippDelete(cupsDoRequest(http_, request, "/"));
    if (failed(cupsLastError())) return fail(cupsLastErrorString());
    return {};
  }

  Result<void> start_document(std::string_view document_name) override {
    document_name_ = document_name;
    job_id_ = cupsCreateJob(http_, printer_.c_str(), document_name_.c_str(), 0, nullptr);
    if (job_id_ == 0) return fail(cupsLastErrorString());
    return {};
  }

  Result<void> start_page() override {
    // application/vnd.cups-raw: the scheduler runs no filter, the backend sends the bytes as they are.
    if (cupsStartDocument(http_, printer_.c_str(), job_id_, document_name_.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE)
      return fail(cupsLastErrorString());
    return {};
  }

  Result<void> write(std::span<const std::uint8_t> bytes) override {
    if (cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes.data()), bytes.size()) != HTTP_STATUS_CONTINUE)
      return fail(cupsLastErrorString());
    // The scheduler says whether it took the document only once the upload is finished, so the
    // one write ends with it: a refused job fails here.
    if (failed(cupsFinishDocument(http_, printer_.c_str()))) return fail(cupsLastErrorString());
    return {};
  }

  // Nothing left to end: the document was closed with its one write. A job whose document never
  // arrived is given up by the scheduler itself.
  void end_page() override {}
  void end_document() override {}

  void close_printer() override {
    if (http_ != nullptr) httpClose(http_);
    http_ = nullptr;
  }

 private:
  http_t* http_ = nullptr;
  std::string printer_;
  std::string document_name_;
  int job_id_ = 0;
};

}  // namespace

std::unique_ptr<Spooler> make_cups_spooler() { return std::make_unique<CupsSpooler>(); }

}  // namespace lv::platform::posix
