#include "common/regex.h"

#include <gtest/gtest.h>

#include <thread>

namespace helvo {
namespace {

Regex compiled(std::string_view pattern, const RegexOptions& options = {}) {
    auto re = Regex::compile(pattern, options);
    EXPECT_TRUE(re.has_value()) << (re ? "" : re.error().message);
    return *re;
}

TEST(Regex, ReplacementReferences) {
    struct Case {
        std::string_view pattern, subject, replacement, expected;
    };
    const Case cases[] = {
        {R"((\w+)=(\d+))", "a=1 b=22", "${2}:${1}", "1:a 22:b"},
        {R"((\w+)=(\d+))", "a=1", "$2$1", "1a"},
        // A bare reference takes the longest name: "$1x" names group "1x", which does not exist.
        {R"((\w+)=(\d+))", "a=1", "$1x", ""},
        {R"((\w+)=(\d+))", "a=1", "$1 [x]", "a [x]"},
        {R"((?<key>\w+)=(\d+))", "a=1", "<$key>", "<a>"},
        {R"((?<key>\w+)=(\d+))", "a=1", "${key}_", "a_"},
        {R"((\w+)=(\d+))", "a=1", "$$1 costs $", "$1 costs $"},
        {R"((\w+)=(\d+))", "a=1", "${9}|$9|${}", "||${}"},
        {R"((x)?(\d))", "5", "[$1]$2", "[]5"},  // a group that did not take part
        {R"(\d+)", "no digits", "#", "no digits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + std::string(c.replacement));
        auto out = compiled(c.pattern).replace_all(c.subject, c.replacement);
        ASSERT_TRUE(out.has_value()) << out.error().message;
        EXPECT_EQ(*out, c.expected);
    }
}

TEST(Regex, NamedGroupNumbers) {
    const Regex re = compiled(R"((?:(a)|(?<show>\w+)) (?<tail>\d)?)");
    EXPECT_EQ(re.group_number("show"), std::optional<std::size_t>(2));
    EXPECT_EQ(re.group_number("tail"), std::optional<std::size_t>(3));
    EXPECT_EQ(re.group_number("Show"), std::nullopt);  // names are case-sensitive
    EXPECT_EQ(re.group_number(""), std::nullopt);
    EXPECT_EQ(compiled("(x)").group_number("1"), std::nullopt);  // numbered groups have no name

    // Whether the named group took part is read from the match at that number.
    auto m = re.find("a ").value();
    ASSERT_TRUE(m.has_value());
    EXPECT_FALSE(m->groups[*re.group_number("show")].has_value());
    m = re.find("bc 7").value();
    EXPECT_EQ(m->groups[*re.group_number("show")], std::optional<std::string>("bc"));
}

TEST(Regex, EmptyMatchesAdvanceByWholeCharacters) {
    auto out = compiled("x*").replace_all("aşb", "-");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "-a-ş-b-");

    auto all = compiled("a*").find_all("baaa");
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[0].start, 0u);
    EXPECT_EQ((*all)[1].start, 1u);
    EXPECT_EQ((*all)[1].end, 4u);
    EXPECT_EQ((*all)[2].start, 4u);
}

TEST(Regex, UnicodeClassesAndCaseFolding) {
    // \d is any decimal digit; \s includes no-break space.
    EXPECT_TRUE(*compiled(R"(^\d{3}$)").is_match("١٢٣"));
    EXPECT_TRUE(*compiled(R"(a\sb)").is_match("a\u00A0b"));
    // Simple case folding: Ş matches ş, plain I matches i, the dotted İ does not.
    EXPECT_TRUE(*compiled("(?i)şifre").is_match("ŞIFRE"));
    EXPECT_FALSE(*compiled("(?i)sifre").is_match("SİFRE"));
    EXPECT_TRUE(*compiled("sifre", RegexOptions{.caseless = true}).is_match("SiFrE"));
    // $ matches only at the very end, not before a final line feed.
    EXPECT_FALSE(*compiled("abc$").is_match("abc\n"));
}

TEST(Regex, WordClassFollowsUnicodeWordDefinition) {
    const std::string word = "[" + std::string(regex_word_class) + "]";
    const Regex word_char = compiled("^" + word + "$");
    for (const std::string_view yes : {"a", "Ş", "\u0301", "٣", "_", "\u203F"}) {
        EXPECT_TRUE(*word_char.is_match(yes)) << yes;
    }
    for (const std::string_view no : {"²", " ", "-", "+", "Ⅻ"}) {
        EXPECT_FALSE(*word_char.is_match(no)) << no;
    }
}

TEST(Regex, InvalidUtf8IsDecodedBeforeMatching) {
    // A lone continuation byte, a truncated sequence and an encoded surrogate each become one U+FFFD.
    auto out = compiled("\uFFFD").replace_all(
        "a\x80"
        "b\xE2\x82"
        "c\xED\xA0\x80"
        "d",
        "?");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "a?b?c???d");  // ED A0 80: ED is not followed by an allowed byte, so three replacements

    auto found = compiled(R"(\d+)").find(
        "\xFF"
        "42");
    ASSERT_TRUE(found.has_value() && found->has_value());
    EXPECT_EQ((*found)->groups[0], "42");
    EXPECT_EQ((*found)->start, 3u);  // offsets count in the decoded text

    // Text without any match still comes back decoded.
    EXPECT_EQ(*compiled("zzz").replace_all("\xC3", "-"), "\uFFFD");
}

TEST(Regex, ErrorsAreValues) {
    auto bad = Regex::compile("(unclosed");
    ASSERT_FALSE(bad.has_value());
    EXPECT_NE(bad.error().message.find("Geçersiz düzenli ifade"), std::string::npos);

    const Regex runaway = compiled(R"((a+)+$)", RegexOptions{.match_limit = 10'000});
    const std::string subject = std::string(40, 'a') + "b";
    EXPECT_FALSE(runaway.is_match(subject).has_value());
    EXPECT_FALSE(runaway.replace_all(subject, "x").has_value());
    EXPECT_FALSE(runaway.find_all(subject).has_value());
}

TEST(Regex, OnePatternServesManyThreads) {
    const Regex re = compiled(R"((\d+)-(\d+))");
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const std::string subject = std::to_string(t) + "-" + std::to_string(i);
                auto out = re.replace_all(subject, "$2:$1");
                if (!out || *out != std::to_string(i) + ":" + std::to_string(t)) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace helvo
