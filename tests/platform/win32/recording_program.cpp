// Stands in for a system program (built as powershell.exe and cmd.exe beside the tests, where the
// program search looks first). Told by environment variables what to do:
//   LV_RECORD_TO    file that receives the whole command line, a line feed, the current folder
//   LV_STDOUT       text written to standard output
//   LV_FLOOD        that many bytes written to standard output and to standard error, in turns
//   LV_EXIT_CODE    exit code, decimal or 0x-hexadecimal (default 0)
//   LV_PIDS_TO      file to which it adds its process id, one a line
//   LV_STARTS_CHILD starts a copy of itself that inherits its standard handles (as a program started
//                   to print would) and does as it does, without this variable
//   LV_STAY_MS      stays that long before it ends: a program that does not answer
// With LV_FLOOD set it first reports how many bytes standard input held, as "stdin=N\n".
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
  std::wstring value(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  value.resize(length < value.size() ? length : 0);
  return value;
}

std::string utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr, nullptr);
  return out;
}

bool write_all(HANDLE to, const std::string& bytes) {
  DWORD written = 0;
  return bytes.empty() || (WriteFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                           written == bytes.size());
}

std::size_t bytes_on_standard_input() {
  std::size_t total = 0;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) total += got;
  return total;
}

void add_process_id(const std::wstring& to) {
  const HANDLE file = CreateFileW(to.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  write_all(file, std::to_string(GetCurrentProcessId()) + "\n");
  CloseHandle(file);
}

bool start_child() {
  std::wstring program(MAX_PATH * 4, L'\0');
  program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
  SetEnvironmentVariableW(L"LV_STARTS_CHILD", nullptr);
  SetEnvironmentVariableW(L"LV_RECORD_TO", nullptr);
  std::wstring command_line = L"child";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &created))
    return false;
  CloseHandle(created.hThread);
  CloseHandle(created.hProcess);
  return true;
}

}  // namespace

int main() {
  if (const std::wstring pids = variable(L"LV_PIDS_TO"); !pids.empty()) add_process_id(pids);

  const std::wstring record_to = variable(L"LV_RECORD_TO");
  if (!record_to.empty()) {
    std::wstring folder(MAX_PATH * 4, L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    const HANDLE file = CreateFileW(record_to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 90;
    const bool ok = write_all(file, utf8(GetCommandLineW()) + "\n" + utf8(folder));
    CloseHandle(file);
    if (!ok) return 91;
  }

  if (!variable(L"LV_STARTS_CHILD").empty() && !start_child()) return 95;

  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (!write_all(out, utf8(variable(L"LV_STDOUT")))) return 92;
  const std::wstring flood = variable(L"LV_FLOOD");
  if (!flood.empty()) {
    if (!write_all(out, "stdin=" + std::to_string(bytes_on_standard_input()) + "\n")) return 93;
    std::size_t left = std::wcstoul(flood.c_str(), nullptr, 10);
    while (left > 0) {
      const std::size_t chunk = left < 8192 ? left : 8192;
      if (!write_all(out, std::string(chunk, 'o')) || !write_all(err, std::string(chunk, 'e'))) return 94;
      left -= chunk;
    }
  }

  if (const std::wstring stay = variable(L"LV_STAY_MS"); !stay.empty()) Sleep(std::wcstoul(stay.c_str(), nullptr, 10));
  const std::wstring code = variable(L"LV_EXIT_CODE");
  ExitProcess(code.empty() ? 0U : static_cast<UINT>(std::wcstoul(code.c_str(), nullptr, 0)));
}
