#include "common/rfc3339.h"

#include <gtest/gtest.h>

namespace helvo {
namespace {

TEST(Rfc3339, FormatsEachFractionStyle) {
    struct Case {
        UtcTime time;
        FractionDigits digits;
        UtcSuffix suffix;
        std::string_view expected;
    };
    const Case cases[] = {
        {{0, 0}, FractionDigits::millis, UtcSuffix::z, "1970-01-01T00:00:00.000Z"},
        {{1772619630, 456'000'000}, FractionDigits::auto_, UtcSuffix::plus_zero, "2026-03-04T10:20:30.456+00:00"},
        {{1772619630, 0}, FractionDigits::auto_, UtcSuffix::plus_zero, "2026-03-04T10:20:30+00:00"},
        {{1772619630, 456'700'000}, FractionDigits::auto_, UtcSuffix::z, "2026-03-04T10:20:30.456700Z"},
        {{1772619630, 456'700'001}, FractionDigits::auto_, UtcSuffix::z, "2026-03-04T10:20:30.456700001Z"},
        {{1772619630, 999'999'999}, FractionDigits::millis, UtcSuffix::z, "2026-03-04T10:20:30.999Z"},
        {{951782400, 0}, FractionDigits::none, UtcSuffix::z, "2000-02-29T00:00:00Z"},
        {{-1, 0}, FractionDigits::none, UtcSuffix::z, "1969-12-31T23:59:59Z"},
        {{253402300799, 0}, FractionDigits::none, UtcSuffix::z, "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_rfc3339(c.time, c.digits, c.suffix), c.expected);
    }
}

TEST(Rfc3339, ParsesOffsetsAndSeparatorsToUtc) {
    struct Case {
        std::string_view text;
        UtcTime expected;
    };
    const Case cases[] = {
        {"2026-03-04T10:20:30Z", {1772619630, 0}},
        {"2026-03-04t10:20:30z", {1772619630, 0}},
        {"2026-03-04 10:20:30UTC", {1772619630, 0}},
        {"2026-03-04T10:20:30utc", {1772619630, 0}},
        {"2026-03-04T13:20:30+03:00", {1772619630, 0}},
        {"2026-03-04T07:20:30.5-03:00", {1772619630, 500'000'000}},
        {"2026-03-04T10:20:30.1234567891Z", {1772619630, 123'456'789}},
        {"2000-02-29T00:00:00Z", {951782400, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_rfc3339(c.text);
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_EQ(*parsed, c.expected);
    }
}

TEST(Rfc3339, RefusalsNameTheProblem) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    const Case cases[] = {
        {"", "premature end of input"},
        {"2026-03-04T10:20:30", "premature end of input"},  // no offset
        {"2026-03-04T10:20", "premature end of input"},
        {"2026-03-04T10:20:30.Z", "input contains invalid characters"},
        {"2026/03/04T10:20:30Z", "input contains invalid characters"},
        {"2026-03-04X10:20:30Z", "input contains invalid characters"},
        {"2026-03-04T10:20:30Zjunk", "trailing input"},
        {"2026-02-30T10:20:30Z", "input is out of range"},
        {"2025-02-29T10:20:30Z", "input is out of range"},
        {"2026-13-01T10:20:30Z", "input is out of range"},
        {"2026-03-04T24:00:00Z", "input is out of range"},
        {"2026-03-04T10:20:30+24:00", "input is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_rfc3339(c.text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.error);
    }
}

TEST(Rfc3339, MillisecondsRoundTripThroughTextAndSystemClock) {
    for (const std::int64_t ms : {0LL, 1LL, -1LL, 1772619630456LL, -86'400'001LL}) {
        const UtcTime t = UtcTime::from_unix_millis(ms);
        EXPECT_EQ(t.unix_millis(), ms);
        EXPECT_EQ(UtcTime::from_system(t.to_system()), t);
        const auto back = parse_rfc3339(format_rfc3339_millis(t));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->unix_millis(), ms);
    }
}

}  // namespace
}  // namespace helvo
