// A spooler call that does not answer in time: the caller goes on with a failure that says so,
// and the call still ends on its own thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/win32/handle.hpp"
#include "platform/win32/spooler_deadline.hpp"

namespace lv::platform::win32 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SpoolerDeadline, AnAnswerInTimeIsReturned) {
  const auto value = within_deadline<int>(5s, [] { return Result<int>(42); });
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 42);
  const auto failure = within_deadline<int>(5s, []() -> Result<int> { return fail("The printer name is invalid."); });
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().text, "The printer name is invalid.");
}

TEST(SpoolerDeadline, NoAnswerInTimeIsAFailureAndTheCallEndsLater) {
  // The call waits for an event the test sets only after the caller gave up.
  const auto release = std::make_shared<Handle>(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(*release);
  const auto ended = std::make_shared<std::atomic<bool>>(false);
  const auto start = Clock::now();
  const auto value = within_deadline<int>(300ms, [release, ended] {
    ::WaitForSingleObject(release->get(), INFINITE);
    *ended = true;
    return Result<int>(1);
  });
  const auto waited = Clock::now() - start;
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().text, "The print spooler did not answer within 300 ms");
  EXPECT_GE(waited, 300ms);
  EXPECT_FALSE(*ended);
  ::SetEvent(release->get());
  for (const auto until = Clock::now() + 10s; !*ended && Clock::now() < until;) ::Sleep(10);
  EXPECT_TRUE(*ended);
}

TEST(SpoolerDeadline, LimitsAreNamedInSecondsWhenWhole) {
  EXPECT_EQ(duration_text(10s), "10 s");
  EXPECT_EQ(duration_text(1500ms), "1500 ms");
}

}  // namespace
}  // namespace lv::platform::win32
