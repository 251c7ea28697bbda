/*
 * Appends JSON lines to the file the environment names. log_line writes; log_call builds the line
 * of one call and marks it when it comes from a wrong thread; admit_call adds the closed state and
 * turns both checks into a result. set_ui_thread() has to run first, as the checks compare against
 * the thread it stored.
 */
#include "stand_in/call_log.hpp"

#include <atomic>
#include <mutex>

#include "platform/win32/handle.hpp"
#include "platform/win32/utf16.hpp"

namespace lv::stand_in {

namespace {

std::atomic<DWORD> ui_thread{0};

std::wstring log_path() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(L"LV_STAND_IN_LOG", path, MAX_PATH);
  // 0 means unset or empty, MAX_PATH or more that the value did not fit; either way nothing is
  // logged.
  return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(path, length);
}

}  // namespace

void log_line(const Json& line) {
  static std::mutex writing;  // the app may call from a wrong thread; its line must stay whole
  static const std::wstring path = log_path();
  if (path.empty()) return;
  // With replace, invalid UTF-8 in a string becomes a replacement character instead of making
  // dump() throw.
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  const std::scoped_lock lock(writing);
  const platform::win32::Handle file(
      ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr));
  if (!file) return;
  DWORD written = 0;
  ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void log_call(std::string_view name, Json details) {
  Json line = {{"call", name}};
  line.update(details);
  if (!on_ui_thread()) line["fault"] = "called from another thread than the runtime's";
  log_line(line);
}

// The thread counts before the closed state: a late call from a wrong thread logs just the thread
// fault, which overwrites the other, and returns RPC_E_WRONG_THREAD.
HRESULT admit_call(std::string_view name, bool closed, Json details) {
  if (closed) details["fault"] = "called after the controller was closed";
  log_call(name, std::move(details));
  if (!on_ui_thread()) return RPC_E_WRONG_THREAD;
  return closed ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : S_OK;
}

void set_ui_thread() { ui_thread = ::GetCurrentThreadId(); }
bool on_ui_thread() { return ui_thread == ::GetCurrentThreadId(); }

std::string utf8(std::wstring_view text) { return platform::win32::to_utf8_lossy(text); }
std::wstring utf16(std::string_view text) { return platform::win32::to_utf16(text); }

Json rect_json(const RECT& rect) { return Json::array({rect.left, rect.top, rect.right, rect.bottom}); }

}  // namespace lv::stand_in
