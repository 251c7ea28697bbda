#include "platform/win32/winspool_spooler.hpp"

#include <windows.h>
#include <winspool.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "platform/win32/spooler_deadline.hpp"
#include "platform/win32/utf16.hpp"
#include "platform/win32/win32.hpp"

namespace lv::platform::win32 {

namespace {

// The printer handle and the texts the spooler may keep pointers to until the printer is closed.
// Shared with each call on its thread and changed only there, one call after the other: a call
// that did not answer in time keeps it alive, and the handle is closed once that call and the
// spooler both let go of it.
struct Connection {
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (printer != nullptr) ::ClosePrinter(printer);
  }
  HANDLE printer = nullptr;
  std::wstring printer_name;
  std::wstring document_name;
  std::wstring data_type = L"RAW";
};

constexpr std::chrono::seconds spooler_limit{print_service_timeout_s};

// Each step is a spooler call that may not answer (a printer on a print server that took the
// request and went silent); after the first that did not answer in time the connection is given
// up, and every later step fails at once with the same message or does nothing.
class WinspoolSpooler final : public Spooler {
 public:
  WinspoolSpooler() = default;
  WinspoolSpooler(const WinspoolSpooler&) = delete;
  WinspoolSpooler& operator=(const WinspoolSpooler&) = delete;
  ~WinspoolSpooler() override { close_printer(); }

  Result<void> open_printer(std::string_view printer_name) override {
    connection_ = std::make_shared<Connection>();
    gave_up_.reset();
    return step([connection = connection_, name = to_utf16(printer_name)]() mutable -> Result<void> {
      connection->printer_name = std::move(name);
      HANDLE printer = nullptr;
      if (!::OpenPrinterW(connection->printer_name.data(), &printer, nullptr)) return last_error();
      connection->printer = printer;
      return {};
    });
  }

  Result<void> start_document(std::string_view document_name) override {
    auto job = step_with<DWORD>([connection = connection_, name = to_utf16(document_name)]() mutable -> Result<DWORD> {
      connection->document_name = std::move(name);
      DOC_INFO_1W info{connection->document_name.data(), nullptr, connection->data_type.data()};
      // The document's number is the spooler's job id.
      const DWORD started = ::StartDocPrinterW(connection->printer, 1, reinterpret_cast<BYTE*>(&info));
      if (started == 0) return last_error();
      return started;
    });
    if (!job) return std::unexpected(std::move(job.error()));
    job_id_ = *job;
    return {};
  }

  std::optional<std::int64_t> job_id() const override { return job_id_; }

  Result<void> start_page() override {
    return step([connection = connection_]() -> Result<void> {
      if (!::StartPagePrinter(connection->printer)) return last_error();
      return {};
    });
  }

  Result<void> write(std::span<const std::uint8_t> bytes) override {
    // Copied: a write that does not answer in time still reads them after this returns.
    return step([connection = connection_, data = std::vector<std::uint8_t>(bytes.begin(), bytes.end())]() mutable -> Result<void> {
      // The spooler counts in 32 bits; a larger payload is offered with the largest count and then
      // fails the comparison below.
      constexpr std::size_t max_count = std::numeric_limits<DWORD>::max();
      const auto count = static_cast<DWORD>(data.size() > max_count ? max_count : data.size());
      DWORD written = 0;
      if (!::WritePrinter(connection->printer, data.data(), count, &written)) return last_error();
      // A short write is no failure of the call, so the system has no error text for it.
      if (written != data.size())
        return fail("The print spooler took " + std::to_string(written) + " of " + std::to_string(data.size()) + " bytes");
      return {};
    });
  }

  void end_page() override {
    (void)step([connection = connection_]() -> Result<void> {
      ::EndPagePrinter(connection->printer);
      return {};
    });
  }

  void end_document() override {
    (void)step([connection = connection_]() -> Result<void> {
      ::EndDocPrinter(connection->printer);
      return {};
    });
  }

  // A connection given up is closed by the last call still holding it, when it answers.
  void close_printer() override {
    if (connection_ == nullptr) return;
    (void)step([connection = connection_]() -> Result<void> {
      if (connection->printer != nullptr) ::ClosePrinter(std::exchange(connection->printer, nullptr));
      return {};
    });
    connection_.reset();
  }

 private:
  template <class T, class Call>
  Result<T> step_with(Call call) {
    if (gave_up_) return std::unexpected(*gave_up_);
    if (connection_ == nullptr) return fail("the printer is not open");
    std::optional<Result<T>> answer = answer_within<T>(spooler_limit, std::move(call));
    if (!answer) {
      gave_up_ = no_answer_within(spooler_limit);
      return std::unexpected(*gave_up_);
    }
    return std::move(*answer);
  }

  template <class Call>
  Result<void> step(Call call) {
    return step_with<void>(std::move(call));
  }

  std::shared_ptr<Connection> connection_;
  std::optional<Error> gave_up_;  // the failure of the call that did not answer in time
  std::optional<std::int64_t> job_id_;
};

}  // namespace

std::unique_ptr<Spooler> make_winspool_spooler() { return std::make_unique<WinspoolSpooler>(); }

}  // namespace lv::platform::win32
