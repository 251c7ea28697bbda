// The decoding's time bound, on a clock the test sets: work is charged where it happens, the clock
// is read only after so much of it, and a decoding whose time is up fails with its text in every
// decoder, whether the codec or our own loop notices.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/bytes.hpp"
#include "fixtures.hpp"
#include "logo/decode_time.hpp"
#include "logo/logo_command.hpp"

namespace lv::logo {
namespace {

using namespace std::chrono_literals;

std::chrono::nanoseconds fake_now{};
int readings = 0;

std::chrono::nanoseconds fake_clock() noexcept {
  ++readings;
  return fake_now;
}

struct FakeClock : ::testing::Test {
  void SetUp() override {
    fake_now = 0s;
    readings = 0;
  }
};

using TimeBoundTest = FakeClock;

TEST_F(TimeBoundTest, ReadsTheClockOnlyAfterEnoughWork) {
  const TimeBound bound(1s, fake_clock);
  EXPECT_EQ(readings, 1);  // the start
  fake_now = 5s;
  EXPECT_TRUE(spend_decode_time(TimeBound::work_between_readings - 1));
  EXPECT_EQ(readings, 1);
  EXPECT_FALSE(spend_decode_time(1));
  EXPECT_EQ(readings, 2);
  EXPECT_TRUE(bound.expired());
  // From then on without reading again.
  EXPECT_FALSE(spend_decode_time(0));
  EXPECT_THROW(charge_decode_time(0), DecodeTimeExceeded);
  EXPECT_EQ(readings, 2);
}

TEST_F(TimeBoundTest, WorkWithinTheLimitPasses) {
  const TimeBound bound(1s, fake_clock);
  fake_now = 999ms;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(spend_decode_time(TimeBound::work_between_readings));
  EXPECT_FALSE(bound.expired());
  EXPECT_FALSE(decode_time_is_up());
}

TEST_F(TimeBoundTest, NestedBoundsAreEachCharged) {
  const TimeBound outer(1s, fake_clock);
  {
    const TimeBound inner(10s, fake_clock);
    fake_now = 2s;
    EXPECT_FALSE(spend_decode_time(TimeBound::work_between_readings));
    EXPECT_TRUE(outer.expired());
    EXPECT_FALSE(inner.expired());
    EXPECT_TRUE(decode_time_is_up());
  }
  EXPECT_TRUE(decode_time_is_up());
}

TEST(TimeBound, WithoutABoundNothingIsCharged) {
  EXPECT_TRUE(spend_decode_time(std::size_t{1} << 40));
  EXPECT_FALSE(decode_time_is_up());
}

Bytes read_fixture(std::string_view name) {
  std::ifstream file(testing::fixture_path(name), std::ios::binary);
  EXPECT_TRUE(file) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Images large enough that their rows reach a reading of the clock: the PNG's rows and the
// resampler's loops, libjpeg's progress calls, libwebp's decoded image handed on, GIF lines.
class OutOfTime : public FakeClock, public ::testing::WithParamInterface<const char*> {};

TEST_P(OutOfTime, TheDecodingFailsWithTheTimeText) {
  const Bytes data = read_fixture(GetParam());
  {
    const TimeBound bound(1s, fake_clock);
    const auto text = rasterize_image(data);
    ASSERT_TRUE(text) << text.error();
  }
  const TimeBound bound(1s, fake_clock);
  fake_now = 1s;
  const auto text = rasterize_image(data);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "The image took too long to decode");
}

INSTANTIATE_TEST_SUITE_P(Files, OutOfTime,
                         ::testing::Values("halves.png", "halves.jpg", "halves.webp", "bars_transparent.gif",
                                           "bars_transparent.png"),
                         [](const ::testing::TestParamInfo<const char*>& file) {
                           std::string name = file.param;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace lv::logo
