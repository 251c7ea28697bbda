// Threads with a chosen stack size, named where the system supports thread names; their CPU time.
#include "platform/thread.hpp"

#include <windows.h>

#include <cstdint>

#include "platform/platform.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/utf16.hpp"
#include "platform/win32/win32.hpp"

namespace lv::platform {

namespace {

struct Task {
  std::wstring name;
  std::function<void()> work;
};

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// SetThreadDescription came with Windows 10 1607 and is missing from some Wine versions, so it
// is looked up when the program runs.
SetThreadDescriptionFunction set_description_function() {
  return win32::find_symbol<SetThreadDescriptionFunction>(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription");
}

DWORD WINAPI start(void* arg) {
  auto* task = static_cast<Task*>(arg);
  static const SetThreadDescriptionFunction set_description = set_description_function();
  // The name only helps debuggers and crash reports; the work runs without it.
  if (set_description != nullptr) set_description(::GetCurrentThread(), task->name.c_str());
  task->work();
  return 0;
}

}  // namespace

Result<void> run_on_thread(const std::string& name, std::size_t stack_size, std::function<void()> work) {
  Task task{win32::to_utf16(name), std::move(work)};
  // As a reservation the stack takes memory only as it is used; without the flag the whole size
  // would be committed when the thread starts.
  const win32::Handle thread(::CreateThread(nullptr, stack_size, start, &task, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) return win32::last_error();
  // The task lives on this stack, so this returns only once the thread has ended.
  ::WaitForSingleObject(thread.get(), INFINITE);
  return {};
}

// GetThreadTimes counts in units of 100 ns.
std::chrono::nanoseconds thread_cpu_time() noexcept {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user) == 0) return {};
  const auto ticks = [](const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32U) | time.dwLowDateTime;
  };
  return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
}

}  // namespace lv::platform
