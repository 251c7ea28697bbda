// One instance per user and data folder on Windows: a named mutex in the session's namespace
// ("Local\\..."), owned by the main thread of the instance that runs (the system lets go of it when
// that process ends, however it ends: a later launch then gets it as abandoned), and a
// message-only window of that instance, named after the data folder, that a later launch asks to
// bring the main window to the front. The later launch first allows the instance to take the
// foreground, which the system refuses to a program that is not in front.
#include <windows.h>

#include <iostream>
#include <string>

#include "base/sha256.hpp"
#include "base/text.hpp"
#include "platform/platform.hpp"
#include "platform/win32/utf16.hpp"
#include "platform/win32/win32.hpp"
#include "webview/single_instance.hpp"

namespace lv::webview {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::win32::to_utf16;

constexpr UINT raise_message = WM_APP + 7;
constexpr LRESULT raised = 0x4c56;  // what only this program's instance window answers

// The name both the mutex and the instance window carry: the app and its data folder.
std::wstring instance_key(const fs::path& data_dir, std::string_view app_name) {
  return to_utf16(text::ascii_lower(app_name) + "-" + sha256_hex(platform::path_text(data_dir)).substr(0, 16));
}

std::wstring instance_class(std::string_view app_name) { return to_utf16(std::string(app_name) + "Instance"); }

bool owned(DWORD waited) { return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED; }

// Asks the instance window named `key` to show the main window: true once it said it did.
bool knock(const std::wstring& window_class, const std::wstring& key, Clock::time_point deadline) {
  HWND other = ::FindWindowExW(HWND_MESSAGE, nullptr, window_class.c_str(), key.c_str());
  if (other == nullptr) return false;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(other, &pid);
  ::AllowSetForegroundWindow(pid);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  DWORD_PTR answer = 0;
  return left > 0 &&
         ::SendMessageTimeoutW(other, raise_message, 0, 0, SMTO_NORMAL, static_cast<UINT>(left), &answer) != 0 &&
         static_cast<LRESULT>(answer) == raised;
}

}  // namespace

struct InstanceClaim::State {
  HANDLE mutex = nullptr;  // owned by the main thread for the life of the process
  std::wstring key;
  std::wstring window_class;
  HWND window = nullptr;
  std::function<bool()> raise;

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (message != raise_message) return ::DefWindowProcW(window, message, wparam, lparam);
    auto* self = reinterpret_cast<State*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // A window already going is not handed over to: the later launch waits for this process to end.
    if (self == nullptr || !self->raise || !self->raise()) return 0;
    return raised;
  }
};

InstanceClaim::InstanceClaim(std::unique_ptr<State> state) : state_(std::move(state)) {}

InstanceClaim::~InstanceClaim() { stop_answering(); }

void InstanceClaim::answer(std::function<bool()> raise) {
  State& state = *state_;
  state.raise = std::move(raise);
  if (state.window != nullptr) return;
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = &State::procedure;
  type.hInstance = ::GetModuleHandleW(nullptr);
  type.lpszClassName = state.window_class.c_str();
  if (auto registered = platform::win32::register_window_class(type); registered)
    state.window = ::CreateWindowExW(0, state.window_class.c_str(), state.key.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, type.hInstance, &state);
  // Still the one instance without it; a later launch waits for this one to end instead.
  if (state.window == nullptr) std::cerr << "cannot answer later launches: the instance window could not be made" << std::endl;
}

void InstanceClaim::stop_answering() {
  State& state = *state_;
  if (state.window != nullptr) ::DestroyWindow(state.window);
  state.window = nullptr;
}

Result<std::unique_ptr<InstanceClaim>> claim_instance(const fs::path& data_dir, std::string_view app_name,
                                                      std::chrono::milliseconds patience) {
  auto state = std::make_unique<InstanceClaim::State>();
  state->key = instance_key(data_dir, app_name);
  state->window_class = instance_class(app_name);
  const std::wstring mutex_name = L"Local\\" + state->key;
  state->mutex = ::CreateMutexW(nullptr, FALSE, mutex_name.c_str());
  if (state->mutex == nullptr)
    return fail("cannot make the instance mutex: " + platform::win32::last_error().error().text);

  const Clock::time_point deadline = Clock::now() + patience;
  for (;;) {
    if (owned(::WaitForSingleObject(state->mutex, 0))) return std::make_unique<InstanceClaim>(std::move(state));
    if (knock(state->window_class, state->key, deadline)) {
      ::CloseHandle(state->mutex);
      return nullptr;
    }
    if (Clock::now() >= deadline) {
      ::CloseHandle(state->mutex);
      return fail("another instance runs over " + platform::path_text(data_dir) + " and neither answers nor ends");
    }
    // Starting (not answering yet) or closing (answering no more): the mutex is waited for a
    // little, then it is asked again.
    if (owned(::WaitForSingleObject(state->mutex, 50))) return std::make_unique<InstanceClaim>(std::move(state));
  }
}

}  // namespace lv::webview
