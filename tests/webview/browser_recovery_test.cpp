/*
 * Checks the limit on restarting a lost browser and the message shown when the limit is reached.
 * The caller passes the time to allow, so a minute goes by without waiting. A granted call takes
 * one of three places in a sliding minute, and a refused call takes none.
 */
#include "webview/browser_recovery.hpp"

#include <gtest/gtest.h>

namespace lv::webview {
namespace {

using namespace std::chrono_literals;

TEST(RecoveryBound, ThreeRecoveriesWithinAMinuteThenNoneUntilTheOldestIsAMinuteOld) {
  struct Case {
    const char* name;
    std::chrono::milliseconds fourth_after_first;
    bool fourth_allowed;
  };
  for (const Case& c : {Case{"at once", 0ms, false}, Case{"just within the minute", 59'999ms, false},
                        Case{"a minute after the first", 60'000ms, true}}) {
    RecoveryBound bound;
    // An hour past the clock's zero, so going back a minute from here stays above zero.
    const auto start = RecoveryBound::Clock::time_point{} + 1h;
    EXPECT_TRUE(bound.allow(start)) << c.name;
    EXPECT_TRUE(bound.allow(start + 1ms)) << c.name;
    EXPECT_TRUE(bound.allow(start + 2ms)) << c.name;
    // The times given to allow must not run backwards: the "at once" case is raised from 0 ms to 2
    // ms, the moment of the third recovery.
    const auto fourth = start + std::max(c.fourth_after_first, 2ms);
    EXPECT_EQ(bound.allow(fourth), c.fourth_allowed) << c.name;
  }
}

TEST(RecoveryBound, ARefusedRecoveryIsNotCounted) {
  RecoveryBound bound;
  const auto start = RecoveryBound::Clock::time_point{} + 1h;
  // Grants at 0, 10 and 20 s fill the three places.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(bound.allow(start + i * 10s));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(bound.allow(start + 50s));
  // Only the first recovery has left the minute: one more, then refused again.
  EXPECT_TRUE(bound.allow(start + 60s));
  // At 65 s the grants of 10, 20 and 60 s still count; at 70 s the one of 10 s is exactly a minute
  // old and frees its place.
  EXPECT_FALSE(bound.allow(start + 65s));
  EXPECT_TRUE(bound.allow(start + 70s));
}

TEST(BrowserLostMessage, NamesTheCauseTheCountAndWhatToDo) {
  EXPECT_EQ(browser_lost_title("Lumenvale"), "Lumenvale must close");
  // Cause and advice are set into the middle of sentences, so they are passed without a capital or
  // a full stop.
  EXPECT_EQ(browser_lost_text("Lumenvale", "the page's process crashed", "update the browser"),
            "The page of Lumenvale stopped working 4 times within a minute (the last time: the page's process "
            "crashed). Lumenvale restarted it 3 times and now closes; what the shop keeps in Lumenvale is saved.\n\n"
            "Start Lumenvale again. If this happens again, update the browser and restart the computer. If it still "
            "happens, call your support technician and tell them this message.");
}

}  // namespace
}  // namespace lv::webview
