#include "platform/win32/winspool_spooler.hpp"

#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/platform.hpp"
#include "platform/win32/utf16.hpp"
#include "platform/win32/win32.hpp"

namespace lv::platform::win32 {

namespace {

class WinspoolSpooler final : public Spooler {
 public:
  WinspoolSpooler() = default;
  WinspoolSpooler(const WinspoolSpooler&) = delete;
  WinspoolSpooler& operator=(const WinspoolSpooler&) = delete;
  ~WinspoolSpooler() override { close_printer(); }

  Result<void> open_printer(std::string_view printer_name) override {
    printer_name_ = to_utf16(printer_name);
    if (!::OpenPrinterW(printer_name_.data(), &printer_, nullptr)) {
      printer_ = nullptr;
      return last_error();
    }
    return {};
  }

  Result<void> start_document(std::string_view document_name) override {
    document_name_ = to_utf16(document_name);
    data_type_ = L"RAW";
    DOC_INFO_1W info{document_name_.data(), nullptr, data_type_.data()};
    // The document's number is the spooler's job id.
    const DWORD job = ::StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&info));
    if (job == 0) return last_error();
    job_id_ = job;
    return {};
  }

  std::optional<std::int64_t> job_id() const override { return job_id_; }

  Result<void> start_page() override {
    if (!::StartPagePrinter(printer_)) return last_error();
    return {};
  }

  Result<void> write(std::span<const std::uint8_t> bytes) override {
    // The spooler counts in 32 bits; a larger payload is offered with the largest count and then
    // fails the comparison below.
    constexpr std::size_t max_count = std::numeric_limits<DWORD>::max();
    const auto count = static_cast<DWORD>(bytes.size() > max_count ? max_count : bytes.size());
    DWORD written = 0;
    const BOOL ok = ::WritePrinter(printer_, const_cast<std::uint8_t*>(bytes.data()), count, &written);
    if (!ok || written != static_cast<DWORD>(bytes.size())) return last_error();
    return {};
  }

  void end_page() override { ::EndPagePrinter(printer_); }
  void end_document() override { ::EndDocPrinter(printer_); }
  void close_printer() override {
    if (printer_ != nullptr) ::ClosePrinter(printer_);
    printer_ = nullptr;
  }

 private:
  HANDLE printer_ = nullptr;
  std::optional<std::int64_t> job_id_;
  // The spooler may keep pointers to these until the printer is closed.
  std::wstring printer_name_;
  std::wstring document_name_;
  std::wstring data_type_;
};

}  // namespace

std::unique_ptr<Spooler> make_winspool_spooler() { return std::make_unique<WinspoolSpooler>(); }

}  // namespace lv::platform::win32
