#include "desktop/win32/watched_run.hpp"

#include <algorithm>
#include <atomic>
#include <set>
#include <string_view>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/win32/handle.hpp"
#include "platform/win32/utf16.hpp"

namespace lv::testing {

namespace {

using platform::win32::Handle;

struct Watch {
  DWORD process_id;
  std::set<HWND> seen;
  std::set<HWND> boxes;
  std::vector<MessageBoxSeen> read;
};

// The text of a window of another process: WM_GETTEXT is carried across processes, with an end to
// the wait should the program not answer.
std::string text_of(HWND window) {
  wchar_t text[4096]{};
  DWORD_PTR copied = 0;
  if (::SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                            &copied) == 0)
    return {};
  return platform::win32::to_utf8_lossy(std::wstring_view(text, copied));
}

BOOL CALLBACK note_static_text(HWND control, LPARAM context) {
  wchar_t type[16]{};
  ::GetClassNameW(control, type, std::size(type));
  if (std::wstring_view(type) != L"Static") return TRUE;
  auto* text = reinterpret_cast<std::string*>(context);
  if (std::string line = text_of(control); !line.empty()) *text += (text->empty() ? "" : "\n") + line;
  return TRUE;
}

// A dialog box of the standard class, as MessageBox makes one: read once, then answered with OK.
bool is_dialog(HWND window) {
  wchar_t type[16]{};
  ::GetClassNameW(window, type, std::size(type));
  return std::wstring_view(type) == L"#32770";
}

BOOL CALLBACK note_window(HWND window, LPARAM context) {
  auto* watch = reinterpret_cast<Watch*>(context);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner != watch->process_id || ::IsWindowVisible(window) == 0) return TRUE;
  if (!is_dialog(window)) {
    watch->seen.insert(window);
    return TRUE;
  }
  if (!watch->boxes.insert(window).second) return TRUE;
  MessageBoxSeen box{.title = text_of(window), .text = {}};
  ::EnumChildWindows(window, note_static_text, reinterpret_cast<LPARAM>(&box.text));
  watch->read.push_back(std::move(box));
  ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return TRUE;
}

// A pipe whose write end a child inherits; its reader collects what the child writes. The reader
// never waits for the pipe to close: a background process that Wine starts from inside the child
// (its desktop process) can inherit the write end and live on after the child, so reading stops
// once the child has ended and the pipe holds nothing more.
class Capture {
 public:
  Capture() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (::CreatePipe(&read_end, &write_end, &inheritable, 0) == 0) return;
    reader_ = Handle(read_end);
    writer_ = Handle(write_end);
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  }
  HANDLE child_end() const { return writer_.get(); }
  void start() {
    writer_.reset();
    drain_ = std::thread([this] {
      char chunk[4096];
      for (;;) {
        DWORD available = 0;
        if (::PeekNamedPipe(reader_.get(), nullptr, 0, nullptr, &available, nullptr) == 0) break;  // every writer gone
        if (available == 0) {
          if (child_ended_.load()) break;
          ::Sleep(5);
          continue;
        }
        DWORD got = 0;
        if (::ReadFile(reader_.get(), chunk, std::min<DWORD>(available, sizeof chunk), &got, nullptr) == 0) break;
        text_.append(chunk, got);
      }
    });
  }
  // Called once the child has ended: what it wrote is in the pipe by then.
  std::string finish() {
    child_ended_.store(true);
    if (drain_.joinable()) drain_.join();
    return std::move(text_);
  }

 private:
  Handle reader_;
  Handle writer_;
  std::thread drain_;
  std::atomic<bool> child_ended_{false};
  std::string text_;
};

}  // namespace

WatchedRun run_watched(const std::filesystem::path& program, const std::wstring& arguments, DWORD timeout_ms) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle nothing(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                               nullptr));
  Capture output;
  Capture errors;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing.get();
  startup.hStdOutput = output.child_end();
  startup.hStdError = errors.child_end();
  std::wstring command_line = L"\"" + program.native() + L"\" " + arguments;
  PROCESS_INFORMATION started{};
  if (::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &started) == 0)
    return {.exit_code = ~0UL};
  Handle process(started.hProcess);
  Handle thread(started.hThread);
  output.start();
  errors.start();

  WatchedRun run;
  Watch watch{.process_id = started.dwProcessId, .seen = {}, .boxes = {}, .read = {}};
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  while (::WaitForSingleObject(process.get(), 5) == WAIT_TIMEOUT) {
    ::EnumWindows(note_window, reinterpret_cast<LPARAM>(&watch));
    if (::GetTickCount64() > deadline) {
      run.timed_out = true;
      ::TerminateProcess(process.get(), 1);
      ::WaitForSingleObject(process.get(), INFINITE);
    }
  }
  run.output = output.finish();
  run.error_output = errors.finish();
  ::GetExitCodeProcess(process.get(), &run.exit_code);
  run.windows_seen = static_cast<int>(watch.seen.size());
  run.message_boxes = std::move(watch.read);
  return run;
}

}  // namespace lv::testing
