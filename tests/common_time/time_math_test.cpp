#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "common/time_math.h"

namespace {

namespace tm = helvo::time_math;
using namespace std::chrono_literals;
constexpr std::uint64_t max = tm::max_ms;

TEST(TimeMath, IntegerArithmeticSaturates) {
    EXPECT_EQ(tm::add_ms(1, 2), 3u);
    EXPECT_EQ(tm::add_ms(max - 1, 1), max);
    EXPECT_EQ(tm::add_ms(max, max), max);
    EXPECT_EQ(tm::sub_ms(5, 3), 2u);
    EXPECT_EQ(tm::sub_ms(3, 5), 0u);
    EXPECT_EQ(tm::mul_ms(1000, 120), 120000u);
    EXPECT_EQ(tm::mul_ms(max / 2, 3), max);
}

TEST(TimeMath, InstantsAndDurationsSaturate) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0{};
    EXPECT_EQ(tm::plus_ms(t0, 120000) - t0, 120s);
    EXPECT_EQ(tm::plus_ms(t0, max), Clock::time_point::max());
    EXPECT_EQ(tm::plus_ms(Clock::time_point::max() - 1ms, 5), Clock::time_point::max());

    EXPECT_EQ(tm::ms_between(t0, t0 + 1500us), 1u);
    EXPECT_EQ(tm::ms_between(t0 + 2s, t0), 0u);
    EXPECT_EQ(tm::ms_between(Clock::time_point::min(), Clock::time_point::max()),
              static_cast<std::uint64_t>(-1) / 1000000);

    EXPECT_EQ(tm::to_ms(-5ms), 0u);
    EXPECT_EQ(tm::to_ms(2500us), 2u);
    EXPECT_EQ(tm::from_ms(max), std::chrono::milliseconds::max());
    EXPECT_EQ(tm::from_ms(250), 250ms);

    EXPECT_EQ(tm::unix_ms(std::chrono::system_clock::time_point{} - 1s), 0u);
    EXPECT_EQ(tm::unix_ms(std::chrono::system_clock::time_point{} + 1234567ms), 1234567u);
}

}  // namespace
