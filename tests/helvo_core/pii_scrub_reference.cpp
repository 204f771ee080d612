// The scrubber rule by rule: its rules as regular expressions, each applied to the whole text in turn. The
// program's scrubber must give exactly its output; the differential test and the benchmark compare the two.
#include "pii_scrub_reference.h"

#include <array>
#include <cstdlib>
#include <vector>
#include <fmt/format.h>

#include "common/regex.h"

namespace helvo::services::reference {

namespace {

struct Rule {
    Regex pattern;
    std::string replacement;
};

// PCRE2's \b does not follow the Unicode word definition (it treats "²" as a word character and combining marks
// as non-word), so every boundary is written out as a look-around over the Unicode word characters. Next to a
// \d the boundary only needs to look at the other side, since a digit is always a word character.
std::string expand_boundaries(std::string_view pattern) {
    const std::string word = fmt::format("[{}]", regex_word_class);
    const std::string not_after_word = fmt::format("(?<!{})", word);
    const std::string not_before_word = fmt::format("(?!{})", word);
    const std::string any_boundary = fmt::format("(?:(?<={0})(?!{0})|(?<!{0})(?={0}))", word);
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 2) == "%%") {  // a literal "%"
            out.push_back('%');
            ++i;
        } else if (pattern.substr(i, 2) == "%<") {  // boundary before a word character
            out += not_after_word;
            ++i;
        } else if (pattern.substr(i, 2) == "%>") {  // boundary after a word character
            out += not_before_word;
            ++i;
        } else if (pattern.substr(i, 2) == "%b") {  // boundary next to characters of either kind
            out += any_boundary;
            ++i;
        } else if (pattern.substr(i, 2) == "%_") {  // no word character before, "_" apart
            out += fmt::format("(?<!(?!_){})", word);
            ++i;
        } else if (pattern.substr(i, 2) == "%w") {  // a word character
            out += word;
            ++i;
        } else {
            out.push_back(pattern[i]);
        }
    }
    return out;
}

std::vector<Rule> build_rules() {
    // %< %> %b %_ stand for the word boundaries, %w for a word character and %% for a literal "%" (see
    // expand_boundaries).
    struct Source {
        std::string_view pattern;
        std::string_view replacement;
    };
#define HELVO_KEY_WORDS                                                                                             \
    "JSESSIONID|hazelcast\\.?sessionId|sessionId|sifre|şifre|password|passwd|pwd|secret|token|apikey|api[_-]?key|" \
    "parola|jeton|belirte[cç]|key"
// One character of a value (not white space, a quote, ",", ";" or "}"), or a run of backslashes that no quote
// follows; and the end of a value: one of those characters, a run of backslashes before a quote, or the text's end.
#define HELVO_VALUE R"((?:[^\s",;}'\\]|\\+(?![\\"'])))"
#define HELVO_VALUE_END R"((?:[\s",;}']|\\+["']|$))"
    static constexpr std::array<Source, 10> sources{{
        // A signed token by its shape: base64url parts, the first a JSON object's.
        {R"((?<![A-Za-z0-9_-])eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*(?:\.[A-Za-z0-9_-]+)*)",
         "[REDACTED-SECRET]"},
        // Identity number: 11 digits, plain or grouped 3-3-3-2 or 4-4-3.
        {R"(%<\d{11}%>)", "[REDACTED-TC]"},
        {R"(%<\d{3}[\s.\-]\d{3}[\s.\-]\d{3}[\s.\-]\d{2}%>)", "[REDACTED-TC]"},
        {R"(%<\d{4}[\s.\-]\d{4}[\s.\-]\d{3}%>)", "[REDACTED-TC]"},
        // Mobile number with or without +90 / 0.
        {R"((?i)%b(?:\+90|0)?\s?5\d{2}[\s.-]?\d{3}[\s.-]?\d{2}[\s.-]?\d{2}%>)", "[REDACTED-PHONE]"},
        {R"(%b[A-Za-z0-9._%%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}%>)", "[REDACTED-EMAIL]"},
        // Key and value: the key word and separator stay, the value goes. Turkish key words count like their
        // English ones ("parola" and "şifre" for the password, "jeton" and "belirteç" for a token). A quote may be
        // escaped (JSON inside a JSON string: {\"password\": \"x\"}); the value then ends before the escaped
        // quote that closes it, and a backslash elsewhere is part of it.
        {"(?i)(" HELVO_KEY_WORDS R"()((?:\\*["'])?\s*[:=]\s*(?:\\*["'])?))" HELVO_VALUE "+",
         "${1}${2}[REDACTED-SECRET]"},
        {R"((?i)%<(bearer|basic)\s+[A-Za-z0-9._\-+/=]{8,})", "$1 [REDACTED-SECRET]"},
        // A key word standing alone, then white space and the value (its quote escaped or not): the value goes
        // unless it is a word all in lower or all in upper case (perhaps closed by . : or ")"), a number or time, or
        // marks alone.
        {"%_((?i:" HELVO_KEY_WORDS R"())(\s+(?:\\*["'])?)(?![:=])(?!(?:\p{Ll}+|\p{Lu}+)[.:)]?)" HELVO_VALUE_END
         R"()(?!\d[\d.:/+TZ\-]*)" HELVO_VALUE_END R"()(?!(?:(?!%w))" HELVO_VALUE ")+" HELVO_VALUE_END ")" HELVO_VALUE
         "+",
         "${1}${2}[REDACTED-SECRET]"},
        // Any other long digit run, taken as an identifier.
        {R"(%<\d{5,}%>)", "[REDACTED-ID]"},
    }};
#undef HELVO_KEY_WORDS
#undef HELVO_VALUE
#undef HELVO_VALUE_END
    std::vector<Rule> rules;
    rules.reserve(sources.size());
    for (const auto& source : sources) {
        auto compiled = Regex::compile(expand_boundaries(source.pattern));
        if (!compiled) {
            // The patterns are constants; failing here is a programming error caught by every test run.
            fmt::print(stderr, "scrub rule does not compile: {}\n", compiled.error().message);
            std::abort();
        }
        rules.push_back(Rule{std::move(*compiled), std::string(source.replacement)});
    }
    return rules;
}

const std::vector<Rule>& pii_redaction_rules() {
    static const std::vector<Rule> rules = build_rules();
    return rules;
}

}  // namespace

std::string scrub_pii_rule_by_rule(std::string_view text) {
    const auto& rules = pii_redaction_rules();
    std::string current(text);
    for (const auto& rule : rules) {
        auto replaced = rule.pattern.replace_all(current, rule.replacement);
        if (!replaced) return std::string(scrub_failed_marker);
        current = std::move(*replaced);
    }
    return current;
}

}  // namespace helvo::services::reference
