#include "platform/posix/cups_spooler.hpp"

#include <cups/cups.h>

#include <optional>
#include <string>

#include "platform/posix/cups_connection.hpp"

namespace lv::platform::posix {

namespace {

// CUPS takes a raw job as Create-Job followed by one Send-Document whose data is streamed.
class CupsSpooler final : public Spooler {
 public:
  CupsSpooler() = default;
  CupsSpooler(const CupsSpooler&) = delete;
  CupsSpooler& operator=(const CupsSpooler&) = delete;

  Result<void> open_printer(std::string_view printer_name) override {
    connection_.emplace();
    if (auto connected = connection_->connect(); !connected) return connected;
    printer_ = printer_name;

    // The scheduler creates jobs only for queues it has; asking first makes an unknown queue fail
    // here, with the scheduler's own message, before anything is queued.
    IppMessage request(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
    const std::string uri = printer_uri(printer_name);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    if (auto answer = connection_->exchange(std::move(request)); !answer) return std::unexpected(answer.error());
    return {};
  }

  Result<void> start_document(std::string_view document_name) override {
    document_name_ = document_name;
    job_id_ = cupsCreateJob(connection_->http(), printer_.c_str(), document_name_.c_str(), 0, nullptr);
    if (job_id_ == 0) return std::unexpected(connection_->last_failure());
    return {};
  }

  std::optional<std::int64_t> job_id() const override {
    if (job_id_ == 0) return std::nullopt;
    return job_id_;
  }

  Result<void> start_page() override {
    // application/vnd.cups-raw: the scheduler runs no filter, the backend sends the bytes as they are.
    if (cupsStartDocument(connection_->http(), printer_.c_str(), job_id_, document_name_.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE)
      return std::unexpected(connection_->last_failure());
    return {};
  }

  Result<void> write(std::span<const std::uint8_t> bytes) override {
    if (cupsWriteRequestData(connection_->http(), reinterpret_cast<const char*>(bytes.data()), bytes.size()) != HTTP_STATUS_CONTINUE)
      return std::unexpected(connection_->last_failure());
    // The scheduler says whether it took the document only once the upload is finished, so the
    // one write ends with it: a refused job fails here.
    if (cupsFinishDocument(connection_->http(), printer_.c_str()) > IPP_STATUS_OK_CONFLICTING)
      return std::unexpected(connection_->last_failure());
    return {};
  }

  // Nothing left to end: the document was closed with its one write. A job whose document never
  // arrived is given up by the scheduler itself.
  void end_page() override {}
  Result<void> end_document() override { return {}; }

  void close_printer() override { connection_.reset(); }

 private:
  std::optional<CupsConnection> connection_;
  std::string printer_;
  std::string document_name_;
  int job_id_ = 0;
};

}  // namespace

std::unique_ptr<Spooler> make_cups_spooler() { return std::make_unique<CupsSpooler>(); }

}  // namespace lv::platform::posix
