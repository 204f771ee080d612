#pragma once
// RFC 3339 date-times in UTC: writing in the forms our files and events use, and strict reading.

#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace helvo {

// An instant as whole seconds since 1970-01-01T00:00:00Z plus nanoseconds (0..999'999'999). Covers years 0 to
// 9999, the range the text form can hold.
struct UtcTime {
    std::int64_t unix_seconds = 0;
    std::uint32_t nanos = 0;
    auto operator<=>(const UtcTime&) const = default;

    static UtcTime from_system(std::chrono::system_clock::time_point tp);
    static UtcTime from_unix_millis(std::int64_t millis);
    // Milliseconds since the epoch, rounded towards negative infinity.
    std::int64_t unix_millis() const;
    std::chrono::system_clock::time_point to_system() const;
};

UtcTime utc_now();

enum class FractionDigits {
    none,    // seconds only
    millis,  // exactly three digits
    auto_,   // none, 3, 6 or 9 digits: the fewest that hold the value exactly
};

enum class UtcSuffix {
    z,          // "Z"
    plus_zero,  // "+00:00"
};

// "2026-03-04T10:20:30.456Z" and the like.
std::string format_rfc3339(UtcTime t, FractionDigits digits, UtcSuffix suffix);

// The log file's stamp: milliseconds and "Z".
inline std::string format_rfc3339_millis(UtcTime t) { return format_rfc3339(t, FractionDigits::millis, UtcSuffix::z); }

// Reads "YYYY-MM-DD", then "T", "t" or a space, then "hh:mm:ss" with an optional fraction (one digit or more;
// digits beyond nanoseconds are dropped), then "Z", "z", "UTC" in any case, or a numeric offset "+hh:mm"/"-hh:mm".
// A text without an offset is refused. The instant is converted to UTC. Error texts:
// "premature end of input", "input contains invalid characters", "trailing input", "input is out of range".
std::expected<UtcTime, std::string> parse_rfc3339(std::string_view text);

// Days since 1970-01-01 for a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day);

}  // namespace helvo
