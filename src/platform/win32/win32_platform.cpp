// The Windows implementation of the platform services.
#include <windows.h>

#include <chrono>
#include <string>

#include "platform/platform.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/owner.hpp"
#include "platform/win32/process.hpp"
#include "platform/win32/spooler_deadline.hpp"
#include "platform/win32/utf16.hpp"
#include "platform/win32/win32.hpp"
#include "platform/win32/winspool_jobs.hpp"
#include "platform/win32/winspool_printers.hpp"
#include "platform/win32/winspool_spooler.hpp"
#include "platform/win32/write_all.hpp"

namespace lv::platform {

namespace {

using win32::last_error;

using GetTempPathFunction = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W (a folder of its own for processes running as SYSTEM) exists only on newer
// systems, so it is looked up when the program runs.
GetTempPathFunction temp_path_function() {
  const auto found = win32::find_symbol<GetTempPathFunction>(::GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W");
  return found != nullptr ? found : ::GetTempPathW;
}

class Win32Platform final : public Platform {
 public:
  Os os() const override { return Os::windows; }

  Result<ProcessOutcome> run_process(const ProcessRequest& request) override { return win32::run_process(request); }

  Result<std::filesystem::path> temp_dir() override {
    static const GetTempPathFunction get_temp_path = temp_path_function();
    std::wstring buffer(MAX_PATH + 1, L'\0');
    const DWORD length = get_temp_path(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return last_error();
    buffer.resize(length);
    return std::filesystem::path(buffer);
  }

  // Never through a link, never into a device, a pipe or a file of another owner; an existing file
  // is emptied only once it passed those checks.
  Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) override {
    const win32::Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE | READ_CONTROL, FILE_SHARE_READ, nullptr,
                                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return last_error();
    if (auto regular = win32::is_regular_file(file.get()); !regular) return std::unexpected(std::move(regular.error()));
    else if (!*regular) return fail(path_text(path) + " is not a regular file");
    if (auto owned = win32::owned_by_this_user(file.get()); !owned) return std::unexpected(std::move(owned.error()));
    else if (!*owned) return fail(path_text(path) + " belongs to another user");
    if (!::SetEndOfFile(file.get())) return last_error();  // the file pointer is still at its start
    return win32::write_all(file.get(), bytes);
  }

  std::optional<std::string> environment_variable(std::string_view name) override {
    const std::wstring wide_name = win32::to_utf16(name);
    std::wstring value(256, L'\0');
    for (;;) {
      ::SetLastError(ERROR_SUCCESS);
      const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
      // Zero is both "not set" and "set to nothing"; only the error code tells them apart.
      if (length == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
      }
      if (length < value.size()) {
        value.resize(length);
        return win32::to_utf8(value);
      }
      value.resize(length);  // the size asked for, terminator included
    }
  }

  std::unique_ptr<Spooler> spooler() override { return win32::make_winspool_spooler(); }

  Result<std::vector<InstalledPrinter>> installed_printers() override {
    return win32::within_deadline<std::vector<InstalledPrinter>>(spooler_limit, [] { return win32::winspool_installed_printers(); });
  }

  Result<std::optional<JobStatus>> job_status(std::string_view printer_name, std::int64_t job_id) override {
    return win32::within_deadline<std::optional<JobStatus>>(
        spooler_limit, [name = std::string(printer_name), job_id] { return win32::winspool_job_status(name, job_id); });
  }

 private:
  static constexpr std::chrono::seconds spooler_limit{print_service_timeout_s};
};

}  // namespace

// Never path::string(): on Windows it converts through the ANSI code page and throws for what
// that cannot hold.
std::string path_text(const std::filesystem::path& path) { return win32::to_utf8_lossy(path.native()); }

// Never path(std::string) either: it reads the text in the C library's narrow encoding, not as UTF-8.
std::filesystem::path text_path(std::string_view utf8) { return win32::to_utf16(utf8); }

Platform& system_platform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace lv::platform
