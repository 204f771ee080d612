#pragma once
// Millisecond arithmetic that saturates instead of wrapping: time-outs and deadlines come from requests and files,
// and a huge value must mean "very long", never "already over". Pure functions, safe from any thread.

#include <chrono>
#include <cstdint>
#include <limits>

namespace helvo::time_math {

inline constexpr std::uint64_t max_ms = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint64_t add_ms(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? max_ms : r;
}
// 0 when b > a.
constexpr std::uint64_t sub_ms(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }
constexpr std::uint64_t mul_ms(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? max_ms : r;
}

// Whole milliseconds of a duration, rounded down; 0 for a negative one, max_ms beyond the range.
template <class Rep, class Period>
constexpr std::uint64_t to_ms(std::chrono::duration<Rep, Period> d) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return ms <= 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// A millisecond count as a duration, held at the largest duration the clock's type can add to an instant.
constexpr std::chrono::milliseconds from_ms(std::uint64_t ms) {
    constexpr auto limit = static_cast<std::uint64_t>(std::chrono::milliseconds::max().count());
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(ms > limit ? limit : ms));
}

// `instant` + `ms`, held at the clock's last instant.
template <class Clock, class Duration>
constexpr std::chrono::time_point<Clock, Duration> plus_ms(std::chrono::time_point<Clock, Duration> instant,
                                                           std::uint64_t ms) {
    using TP = std::chrono::time_point<Clock, Duration>;
    const auto room = TP::max() - instant;  // never negative
    const std::uint64_t room_ms = to_ms(room);
    if (ms >= room_ms) return TP::max();
    return instant + std::chrono::duration_cast<Duration>(std::chrono::milliseconds(static_cast<std::int64_t>(ms)));
}

// Milliseconds from `from` to `to`, rounded down; 0 when `to` is earlier.
template <class Clock, class Duration>
constexpr std::uint64_t ms_between(std::chrono::time_point<Clock, Duration> from,
                                   std::chrono::time_point<Clock, Duration> to) {
    if (to <= from) return 0;
    // Both instants are valid, so the difference of their counts fits in the unsigned type.
    const auto diff = static_cast<std::uint64_t>(to.time_since_epoch().count()) -
                      static_cast<std::uint64_t>(from.time_since_epoch().count());
    using Ratio = std::ratio_divide<typename Duration::period, std::milli>;
    if constexpr (Ratio::num == 1) {
        return diff / static_cast<std::uint64_t>(Ratio::den);
    } else {
        return mul_ms(diff, static_cast<std::uint64_t>(Ratio::num)) / static_cast<std::uint64_t>(Ratio::den);
    }
}

// Wall-clock milliseconds since 1970-01-01 UTC, rounded down; 0 for an earlier instant.
inline std::uint64_t unix_ms(std::chrono::system_clock::time_point instant) {
    return to_ms(instant.time_since_epoch());
}

}  // namespace helvo::time_math
