#include "common/rfc3339.h"

#include <fmt/format.h>

namespace helvo {

namespace {

constexpr std::int64_t seconds_per_day = 86'400;

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(std::int64_t y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// A small cursor that reports the first kind of problem met, in the wording of our date reader.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    void advance() { ++pos_; }
    std::size_t remaining() const { return text_.size() - pos_; }

    // Exactly `count` decimal digits.
    std::expected<unsigned, std::string> digits(std::size_t count) {
        unsigned value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (at_end()) return std::unexpected(std::string("premature end of input"));
            const char c = peek();
            if (c < '0' || c > '9') return std::unexpected(std::string("input contains invalid characters"));
            value = value * 10 + static_cast<unsigned>(c - '0');
            advance();
        }
        return value;
    }

    std::expected<void, std::string> expect(char c) {
        if (at_end()) return std::unexpected(std::string("premature end of input"));
        if (peek() != c) return std::unexpected(std::string("input contains invalid characters"));
        advance();
        return {};
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& year, unsigned& month, unsigned& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
}

UtcTime UtcTime::from_system(std::chrono::system_clock::time_point tp) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(tp.time_since_epoch()).count();
    std::int64_t secs = ns / 1'000'000'000;
    std::int64_t rem = ns % 1'000'000'000;
    if (rem < 0) {
        rem += 1'000'000'000;
        --secs;
    }
    return UtcTime{secs, static_cast<std::uint32_t>(rem)};
}

UtcTime UtcTime::from_unix_millis(std::int64_t millis) {
    std::int64_t secs = millis / 1000;
    std::int64_t rem = millis % 1000;
    if (rem < 0) {
        rem += 1000;
        --secs;
    }
    return UtcTime{secs, static_cast<std::uint32_t>(rem * 1'000'000)};
}

std::int64_t UtcTime::unix_millis() const { return unix_seconds * 1000 + nanos / 1'000'000; }

std::chrono::system_clock::time_point UtcTime::to_system() const {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(unix_seconds) + std::chrono::nanoseconds(nanos)));
}

UtcTime utc_now() { return UtcTime::from_system(std::chrono::system_clock::now()); }

std::string format_rfc3339(UtcTime t, FractionDigits digits, UtcSuffix suffix) {
    std::int64_t days = t.unix_seconds / seconds_per_day;
    std::int64_t secs = t.unix_seconds % seconds_per_day;
    if (secs < 0) {
        secs += seconds_per_day;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    civil_from_days(days, year, month, day);
    std::string out =
        fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year, month, day, secs / 3600, secs / 60 % 60, secs % 60);
    switch (digits) {
        case FractionDigits::none: break;
        case FractionDigits::millis: out += fmt::format(".{:03}", t.nanos / 1'000'000); break;
        case FractionDigits::auto_:
            if (t.nanos == 0) break;
            if (t.nanos % 1'000'000 == 0) {
                out += fmt::format(".{:03}", t.nanos / 1'000'000);
            } else if (t.nanos % 1'000 == 0) {
                out += fmt::format(".{:06}", t.nanos / 1'000);
            } else {
                out += fmt::format(".{:09}", t.nanos);
            }
            break;
    }
    out += suffix == UtcSuffix::z ? "Z" : "+00:00";
    return out;
}

std::expected<UtcTime, std::string> parse_rfc3339(std::string_view text) {
    Cursor in(text);
    const auto out_of_range = [] { return std::unexpected(std::string("input is out of range")); };

    auto year = in.digits(4);
    if (!year) return std::unexpected(year.error());
    if (auto ok = in.expect('-'); !ok) return std::unexpected(ok.error());
    auto month = in.digits(2);
    if (!month) return std::unexpected(month.error());
    if (auto ok = in.expect('-'); !ok) return std::unexpected(ok.error());
    auto day = in.digits(2);
    if (!day) return std::unexpected(day.error());

    if (in.at_end()) return std::unexpected(std::string("premature end of input"));
    if (const char sep = in.peek(); sep == 'T' || sep == 't' || sep == ' ') {
        in.advance();
    } else {
        return std::unexpected(std::string("input contains invalid characters"));
    }

    auto hour = in.digits(2);
    if (!hour) return std::unexpected(hour.error());
    if (auto ok = in.expect(':'); !ok) return std::unexpected(ok.error());
    auto minute = in.digits(2);
    if (!minute) return std::unexpected(minute.error());
    if (auto ok = in.expect(':'); !ok) return std::unexpected(ok.error());
    auto second = in.digits(2);
    if (!second) return std::unexpected(second.error());

    std::uint32_t nanos = 0;
    if (!in.at_end() && in.peek() == '.') {
        in.advance();
        std::size_t count = 0;
        while (!in.at_end() && in.peek() >= '0' && in.peek() <= '9') {
            if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(in.peek() - '0');
            ++count;
            in.advance();
        }
        if (count == 0) {
            return std::unexpected(
                std::string(in.at_end() ? "premature end of input" : "input contains invalid characters"));
        }
        for (std::size_t i = count; i < 9; ++i) nanos *= 10;
    }

    if (in.at_end()) return std::unexpected(std::string("premature end of input"));
    std::int64_t offset_seconds = 0;
    const char zone = in.peek();
    if (zone == 'Z' || zone == 'z') {
        in.advance();
    } else if (zone == '+' || zone == '-') {
        in.advance();
        auto oh = in.digits(2);
        if (!oh) return std::unexpected(oh.error());
        if (auto ok = in.expect(':'); !ok) return std::unexpected(ok.error());
        auto om = in.digits(2);
        if (!om) return std::unexpected(om.error());
        if (*oh > 23 || *om > 59) return out_of_range();
        offset_seconds = (static_cast<std::int64_t>(*oh) * 3600 + *om * 60) * (zone == '-' ? -1 : 1);
    } else if (in.remaining() >= 3 && ascii_lower(text[text.size() - in.remaining()]) == 'u') {
        const std::string_view rest = text.substr(text.size() - in.remaining(), 3);
        if (ascii_lower(rest[1]) != 't' || ascii_lower(rest[2]) != 'c') {
            return std::unexpected(std::string("input contains invalid characters"));
        }
        in.advance();
        in.advance();
        in.advance();
    } else {
        return std::unexpected(std::string(in.remaining() < 3 && ascii_lower(zone) == 'u'
                                               ? "premature end of input"
                                               : "input contains invalid characters"));
    }
    if (!in.at_end()) return std::unexpected(std::string("trailing input"));

    if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) return out_of_range();
    if (*hour > 23 || *minute > 59 || *second > 59) return out_of_range();

    const std::int64_t local =
        days_from_civil(*year, *month, *day) * seconds_per_day + *hour * 3600 + *minute * 60 + *second;
    return UtcTime{local - offset_seconds, nanos};
}

}  // namespace helvo
