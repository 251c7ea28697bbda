// Threads with a chosen stack and name, through the real Win32 calls.
#include "platform/thread.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/utf16.hpp"

namespace lv::platform {
namespace {

constexpr std::size_t mebibyte = 1024 * 1024;

// Writes to and reads back six mebibytes of this thread's stack: more than the executable's
// default stack holds.
[[gnu::noinline]] unsigned fill_six_mebibytes_of_stack() {
  // Volatile makes each write and read really happen; otherwise the compiler could work out the
  // sum and never touch the stack.
  volatile unsigned char block[6 * mebibyte];
  // One byte per 4096-byte page is enough to make the page be used. The value is the page's index
  // cut to a byte: 1536 pages run through 0 to 255 six times, which sums to 6 * 32640 = 195840.
  for (std::size_t i = 0; i < sizeof block; i += 4096) block[i] = static_cast<unsigned char>(i >> 12U);
  unsigned sum = 0;
  for (std::size_t i = 0; i < sizeof block; i += 4096) sum += block[i];
  return sum;
}

unsigned expected_sum() {
  unsigned sum = 0;
  for (std::size_t i = 0; i < 6 * mebibyte; i += 4096) sum += static_cast<unsigned char>(i >> 12U);
  return sum;
}

class StackSize : public ::testing::TestWithParam<std::size_t> {};

TEST_P(StackSize, TheWorkRunsOnAThreadOfItsOwnWithThatMuchStack) {
  const std::size_t requested = GetParam();
  DWORD worker = 0;
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  // The locals are captured by reference and read straight afterwards, so the test relies on
  // run_on_thread returning only once the work has ended.
  const auto ran = run_on_thread("stack", requested, [&] {
    worker = ::GetCurrentThreadId();
    ::GetCurrentThreadStackLimits(&low, &high);
  });
  ASSERT_TRUE(ran) << ran.error().text;
  // No thread has the id 0, so a zero here means that the work did not run.
  EXPECT_NE(worker, 0U);
  EXPECT_NE(worker, ::GetCurrentThreadId());
  // The reservation is rounded up to the allocation granularity at most.
  EXPECT_GE(high - low, requested);
  // A request of 8 MiB must give at least 8 and less than 9 MiB, so a fixed large stack for every
  // thread would fail too.
  EXPECT_LT(high - low, requested + mebibyte);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StackSize, ::testing::Values(8 * mebibyte, 16 * mebibyte, 24 * mebibyte));

TEST(RunOnThread, ALargeStackReallyHoldsALargeFrame) {
  unsigned sum = 0;
  ASSERT_TRUE(run_on_thread("big-frame", 8 * mebibyte, [&] { sum = fill_six_mebibytes_of_stack(); }));
  EXPECT_EQ(sum, expected_sum());
}

TEST(RunOnThread, TheThreadCarriesTheName) {
  using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription");
  if (found == nullptr) GTEST_SKIP() << "this system has no thread names";
  // The step through void (*)() keeps GCC from warning about a cast between unlike function types.
  const auto get_description = reinterpret_cast<GetThreadDescriptionFunction>(reinterpret_cast<void (*)()>(found));
  std::wstring name;
  // The name is asked for on the worker itself, while it still runs. The system allocates the
  // text, so it is copied into the string before LocalFree releases it.
  ASSERT_TRUE(run_on_thread("app-context Łódź", 8 * mebibyte, [&] {
    wchar_t* text = nullptr;
    if (SUCCEEDED(get_description(::GetCurrentThread(), &text))) name = text;
    ::LocalFree(text);
  }));
  EXPECT_EQ(win32::to_utf8(name), "app-context Łódź");
}

TEST(RunOnThread, AStackTheAddressSpaceCannotHoldIsTheSystemsErrorAndTheWorkNeverRuns) {
  bool ran = false;
  // 2^62 bytes is far beyond the user address space of a 64-bit process, so the thread cannot be
  // created.
  const auto result = run_on_thread("huge", std::size_t{1} << 62U, [&] { ran = true; });
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().text.find("(os error "), std::string::npos) << result.error().text;
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace lv::platform
