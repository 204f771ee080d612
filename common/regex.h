#pragma once
// The one regular-expression wrapper of both programs, on PCRE2.
//
// Every pattern is compiled with UTF, UCP (Unicode classes: \d is any decimal digit, \s any white space) and
// DOLLAR_ENDONLY, JIT-compiled where the platform allows, and matched under fixed match, depth and heap limits so
// that a pathological pattern or subject ends in an error value instead of hanging a thread.
//
// PCRE2's \b and \w do not follow the Unicode word definition (letters, marks, decimal digits, connector
// punctuation); patterns that need that boundary spell it with look-arounds over `regex_word_class`.
//
// A subject that is not valid UTF-8 is first decoded with U+FFFD in place of each ill-formed sequence; offsets in
// a RegexMatch then refer to the decoded text.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace helvo {

struct RegexError {
    std::string message;
};

struct RegexOptions {
    bool caseless = false;
    bool multiline = false;
    bool dot_all = false;
    // Limits of one search; exceeding one is a RegexError, never a silent "no match".
    std::uint32_t match_limit = 10'000'000;
    std::uint32_t depth_limit = 1'000'000;
    std::uint32_t heap_limit_kib = 64 * 1024;
};

// One match: byte offsets of the whole match in the (decoded) subject and the text of every group; group 0 is
// the whole match, a group that did not take part is nullopt.
struct RegexMatch {
    std::size_t start = 0;
    std::size_t end = 0;
    std::vector<std::optional<std::string>> groups;
};

// The Unicode word characters as a character-class body, for boundaries written as look-arounds:
//   (?<![...])  "not preceded by a word character",  (?![...])  "not followed by one".
inline constexpr std::string_view regex_word_class = R"(\p{L}\p{M}\p{Nd}\p{Pc})";

// A compiled pattern. Immutable after compile; copies share the compiled code. Any number of threads may match
// with one Regex at the same time (match state is per thread).
class Regex {
public:
    static std::expected<Regex, RegexError> compile(std::string_view pattern, const RegexOptions& options = {});

    std::expected<bool, RegexError> is_match(std::string_view subject) const;
    // The leftmost match, if any.
    std::expected<std::optional<RegexMatch>, RegexError> find(std::string_view subject) const;
    // Every non-overlapping match, left to right.
    std::expected<std::vector<RegexMatch>, RegexError> find_all(std::string_view subject) const;
    // Replaces every non-overlapping match. In `replacement`, "$N" / "${N}" insert group N, "$name" / "${name}"
    // a named group (a bare reference is the longest run of letters, digits and "_"), "$$" a "$"; a group that
    // does not exist or did not take part inserts nothing; a "$" that starts no reference stays as it is.
    std::expected<std::string, RegexError> replace_all(std::string_view subject, std::string_view replacement) const;

    std::size_t capture_count() const;
    // The number of the group called `name` (its index in RegexMatch::groups), or none when the pattern has no
    // group of that name.
    std::optional<std::size_t> group_number(std::string_view name) const;
    const std::string& pattern() const;

    struct Compiled;

private:
    explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace helvo
