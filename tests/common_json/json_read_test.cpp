#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"

namespace {

using helvo::json::DuplicateKeys;
using helvo::json::Node;
using helvo::json::parse;
using helvo::json::parse_ordered;
using helvo::json::parse_tree;
using helvo::json::ReadOptions;

std::string reread(std::string_view text) {
    auto v = parse(text);
    if (!v) return "ERROR " + v.error().describe();
    return helvo::json::write_compact(*v).value();
}

TEST(JsonRead, AcceptsStrictJsonOfEveryKind) {
    struct Case {
        std::string text;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"null", "null"},
        {" \t\r\n true \n", "true"},
        {"false", "false"},
        {"0", "0"},
        {"-0", "0"},
        {"-12", "-12"},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615", "18446744073709551615"},   // above int64: unsigned
        {"18446744073709551616", "1.8446744073709552e19"},  // above uint64: a double
        {"1.5", "1.5"},
        {"1.0", "1.0"},
        {"1e4", "10000.0"},
        {"-2.5E-3", "-0.0025"},
        {"1e-400", "0.0"},  // underflow reads as zero, as strtod does
        {R"("a\"b\\c\/d\b\f\n\r\t")", R"("a\"b\\c/d\b\f\n\r\t")"},
        {R"("\u0041\u00e7\u011F")", R"("Açğ")"},
        {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},  // a surrogate pair joins into one code point
        {R"("\u0000")", R"("\u0000")"},
        {"\"\xEF\xBF\xBD\"", "\"\xEF\xBF\xBD\""},  // a literal U+FFFD is valid text
        {"[]", "[]"},
        {"[ 1 , [ ] , { } ]", "[1,[],{}]"},
        {R"({"b":1,"a":{"d":[true],"c":null}})", R"({"a":{"c":null,"d":[true]},"b":1})"},
    };
    for (const auto& c : cases) EXPECT_EQ(reread(c.text), c.written) << c.text;
}

// Readers of u32 fields and counts test for the unsigned kind first, as values from nlohmann's own parser have it:
// a non-negative integer must read unsigned, a negative one signed.
TEST(JsonRead, IntegersKeepTheKindsOfTheLibrarysParser) {
    for (std::string_view text : {"0", "19", "9223372036854775807", "18446744073709551615"}) {
        auto v = parse(text);
        ASSERT_TRUE(v) << text;
        EXPECT_TRUE(v->is_number_unsigned()) << text;
        EXPECT_EQ(*v, nlohmann::json::parse(text)) << text;
    }
    for (std::string_view text : {"-1", "-9223372036854775808"}) {
        auto v = parse(text);
        ASSERT_TRUE(v) << text;
        EXPECT_FALSE(v->is_number_unsigned()) << text;
        EXPECT_TRUE(v->is_number_integer()) << text;
    }
}

struct Refusal {
    std::string text;
    std::string described;
};

const std::vector<Refusal>& refusals() {
    static const std::vector<Refusal> cases = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   \n ", "EOF while parsing a value at line 2 column 1"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},  // byte-order mark
        {"{} x", "trailing characters at line 1 column 4"},
        {"{}{}", "trailing characters at line 1 column 3"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"{\"a\":1}\n\n//", "trailing characters at line 3 column 1"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{a:1}", "key must be a string at line 1 column 2"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trUe", "expected ident at line 1 column 3"},
        {"NaN", "expected value at line 1 column 1"},
        {"'a'", "expected value at line 1 column 1"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e3", "invalid number at line 1 column 3"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {".5", "expected value at line 1 column 1"},
        {"+1", "expected value at line 1 column 1"},
        {"1e400", "number out of range at line 1 column 5"},
        {"[-1e400]", "number out of range at line 1 column 7"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {R"("\x")", "invalid escape at line 1 column 3"},
        {R"("\u12g4")", "invalid escape at line 1 column 6"},
        {R"("\ud800")", "lone leading surrogate in hex escape at line 1 column 7"},
        {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        {R"("\udc00")", "lone trailing surrogate in hex escape at line 1 column 7"},
        {"\"\xC3\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},  // an encoded surrogate
        {"\"\xC0\xAF\"", "invalid unicode code point at line 1 column 2"},      // an overlong form
        {"/* c */ 1", "expected value at line 1 column 1"},
    };
    return cases;
}

TEST(JsonRead, RefusesWhatStrictJsonForbidsWithPlace) {
    for (const auto& c : refusals()) {
        auto v = parse(c.text);
        ASSERT_FALSE(v.has_value()) << c.text;
        EXPECT_EQ(v.error().describe(), c.described) << c.text;
        // The tree reader shares the grammar and the places.
        auto t = parse_tree(c.text);
        ASSERT_FALSE(t.has_value()) << c.text;
        EXPECT_EQ(t.error().describe(), c.described) << c.text;
    }
}

std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsonRead, DepthLimitCountsTheOutermostContainerAsOne) {
    EXPECT_TRUE(parse(nested(128)).has_value());
    auto deep = parse(nested(129));
    ASSERT_FALSE(deep.has_value());
    EXPECT_EQ(deep.error().message, "recursion limit exceeded");
    EXPECT_EQ(deep.error().column, 129u);

    const ReadOptions files{.max_depth = 127};
    EXPECT_TRUE(parse(nested(127), files).has_value());
    EXPECT_FALSE(parse(nested(128), files).has_value());
    EXPECT_FALSE(parse_tree(nested(128), files).has_value());
    // Objects count like arrays; scalars do not add a level.
    std::string objects;
    for (int i = 0; i < 127; ++i) objects += "{\"a\":";
    objects += "1" + std::string(127, '}');
    EXPECT_TRUE(parse(objects, files).has_value());
    EXPECT_FALSE(parse("{\"a\":" + objects + "}", files).has_value());
}

// Far beyond the limit the reader stops at the limit: no stack is spent on the rest, whichever result is built.
TEST(JsonRead, MillionLevelsAreRefusedAtTheLimit) {
    std::string objects;
    for (int i = 0; i < 1000000; ++i) objects += "{\"a\":";
    for (const std::string& text : {nested(1000000), objects, "[" + nested(1000000)}) {
        auto v = parse(text);
        ASSERT_FALSE(v.has_value());
        EXPECT_EQ(v.error().describe(),
                  "recursion limit exceeded at line 1 column " + std::to_string(text[0] == '[' ? 129 : 129 * 5 - 4));
        EXPECT_FALSE(parse_ordered(text).has_value());
        EXPECT_FALSE(parse_tree(text).has_value());
    }
}

// A message refused for its depth alone is read again with what nests too deep cut away, to find its id: the part
// past the limit is read to its end as strictly as the rest, each fault still refusing the text; what lies within
// the limit reads as parse reads it, and a text within the limit reads whole.
TEST(JsonRead, CutAtDepthReadsThePartPastTheLimitAsStrictly) {
    using helvo::json::parse_cut_at_depth;
    const std::vector<std::string> values = {"null",
                                             "true",
                                             "false",
                                             "-0",
                                             "1.5",
                                             "-2.5E-3",
                                             "1e-400",
                                             "18446744073709551616",
                                             R"("a\"b\u00e7")",
                                             "\"\xF0\x9F\x98\x80\"",
                                             "[ 1 , [ ] , { } ]",
                                             R"({"b":1,"a":{"d":[true],"c":null}})",
                                             R"({"a":1,"a":2})"};
    for (const std::string& value : values) {
        for (const std::size_t levels : {std::size_t{0}, std::size_t{126}, std::size_t{300}}) {
            const std::string text =
                R"({"id":"a","x":)" + std::string(levels, '[') + value + std::string(levels, ']') + R"(,"n":[2]})";
            auto cut = parse_cut_at_depth(text);
            ASSERT_TRUE(cut.has_value()) << value << " " << levels;
            if (auto whole = parse(text)) {
                EXPECT_EQ(*cut, *whole) << value << " " << levels;
                continue;
            }
            EXPECT_EQ(*cut, (nlohmann::json{{"id", "a"}, {"x", (*cut)["x"]}, {"n", {2}}})) << value;
            if (levels != 300) continue;
            // the 128th level holds the null that stands for the rest
            const nlohmann::json* inner = &(*cut)["x"];
            for (int level = 2; level < 128; ++level) inner = &inner->at(0);
            EXPECT_EQ(*inner, nlohmann::json::array({nullptr})) << value;
        }
    }
    for (const auto& c : refusals()) {
        // a blank text inside brackets is an empty array
        if (c.text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        const std::string text = R"({"id":"a","x":)" + std::string(200, '[') + c.text + std::string(200, ']') + "}";
        EXPECT_FALSE(parse_cut_at_depth(text).has_value()) << c.text;
    }
    for (const std::string& broken :
         {std::string(200, '[') + "}", std::string(200, '[') + "[1,]" + std::string(201, ']'), nested(200) + "]",
          std::string(200, '[') + R"({"a":1,})" + std::string(200, ']'), std::string(200, '[') + "{1:2}"}) {
        EXPECT_FALSE(parse_cut_at_depth(R"({"id":"a","x":)" + broken + "}").has_value()) << broken.substr(195);
    }
    // A million levels take no stack.
    auto million = parse_cut_at_depth(R"({"x":)" + nested(1000000) + R"(,"id":7})");
    ASSERT_TRUE(million.has_value());
    EXPECT_EQ((*million)["id"], 7);
}

// Values built at run time are measured without recursion, however deep.
TEST(JsonDepth, MeasuredWithoutRecursion) {
    using helvo::json::Json;
    using helvo::json::nesting_depth;
    using helvo::json::nests_deeper_than;
    struct Case {
        const char* text;
        std::size_t depth;
    };
    const Case cases[] = {
        {"1", 0}, {"\"[[\"", 0}, {"[]", 1}, {"{}", 1}, {"[1,[2],{\"a\":[[3]]}]", 4}, {"{\"a\":{},\"b\":[[]]}", 3},
    };
    for (const auto& c : cases) {
        const Json v = parse(c.text).value();
        EXPECT_EQ(nesting_depth(v), c.depth) << c.text;
        EXPECT_EQ(nests_deeper_than(v, c.depth), false) << c.text;
        if (c.depth > 0) {
            EXPECT_EQ(nests_deeper_than(v, c.depth - 1), true) << c.text;
        }
        EXPECT_EQ(nesting_depth(parse_ordered(c.text).value()), c.depth) << c.text;
    }

    // Built by moves (a copy would itself recurse); nlohmann takes such a value apart without recursion.
    Json deep = Json::array();
    for (int i = 1; i < 1000000; ++i) {
        Json outer = Json::array();
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    EXPECT_EQ(nesting_depth(deep), 1000000u);
    EXPECT_TRUE(nests_deeper_than(deep, 128));
    EXPECT_FALSE(nests_deeper_than(deep, 1000000));
}

TEST(JsonRead, DuplicateMembersLastWinsOrRefusedAsAsked) {
    const std::string text = R"({"id":"a","x":{"k":1,"k":2},"id":"b"})";
    auto last = parse(text);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ((*last)["id"], "b");
    EXPECT_EQ((*last)["x"]["k"], 2);

    auto ordered = parse_ordered(text);
    ASSERT_TRUE(ordered.has_value());
    EXPECT_EQ(helvo::json::write_compact(*ordered).value(), R"({"id":"b","x":{"k":2}})");

    const ReadOptions refuse{.duplicate_keys = DuplicateKeys::refuse};
    auto refused = parse(text, refuse);
    ASSERT_FALSE(refused.has_value());
    // Found in the inner object first, placed just after the repeated name.
    EXPECT_EQ(refused.error().describe(), "duplicate field `k` at line 1 column 24");
    EXPECT_FALSE(parse_tree(text, refuse).has_value());
    EXPECT_FALSE(parse_ordered(text, refuse).has_value());
    // The same name in sibling objects is no duplicate.
    EXPECT_TRUE(parse(R"([{"a":1},{"a":2}])", refuse).has_value());
}

TEST(JsonTree, KeepsPlacesMembersInOrderAndNumberForms) {
    const std::string text = "{\"n\": 1.0,\n \"list\": [7, \"s\", null],\n \"n\": -3e2, \"t\": true}";
    auto tree = parse_tree(text);
    ASSERT_TRUE(tree.has_value());
    const Node& root = *tree;
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(root.begin, 0u);
    EXPECT_EQ(root.end, text.size());
    ASSERT_EQ(root.members.size(), 4u);
    EXPECT_EQ(root.members[0].key, "n");
    EXPECT_EQ(text.substr(root.members[0].key_begin, root.members[0].key_end - root.members[0].key_begin), "\"n\"");
    EXPECT_EQ(root.members[0].node().text, "1.0");
    EXPECT_FALSE(root.members[0].node().is_integer_form());

    const Node* list = root.find("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 3u);
    EXPECT_EQ(text.substr(list->begin, list->end - list->begin), "[7, \"s\", null]");
    EXPECT_EQ(text.substr(list->items[1].begin, list->items[1].end - list->items[1].begin), "\"s\"");
    const auto where = helvo::json::position_after(text, list->items[0].end);
    EXPECT_EQ(where.line, 2u);
    EXPECT_EQ(where.column, 11u);

    // find is last-wins; first_duplicate names the second occurrence.
    EXPECT_EQ(root.find("n")->text, "-3e2");
    ASSERT_NE(root.first_duplicate(), nullptr);
    EXPECT_EQ(root.first_duplicate(), &root.members[2]);
    EXPECT_EQ(root.find("missing"), nullptr);
    EXPECT_TRUE(root.find("t")->boolean);

    EXPECT_EQ(root.to_json(), (nlohmann::json{{"list", {7, "s", nullptr}}, {"n", -300.0}, {"t", true}}));
    EXPECT_EQ(helvo::json::write_compact(root.to_ordered_json()).value(),
              R"({"n":-300.0,"list":[7,"s",null],"t":true})");
}

TEST(JsonTree, IntegerAccessorsHonourTheWrittenForm) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> u;
        std::optional<std::int64_t> i;
    };
    const std::vector<Case> cases = {
        {"0", 0u, 0},
        {"-0", 0u, 0},
        {"42", 42u, 42},
        {"-1", std::nullopt, -1},
        {"1.0", std::nullopt, std::nullopt},
        {"1e4", std::nullopt, std::nullopt},
        {"1E0", std::nullopt, std::nullopt},
        {"18446744073709551615", 18446744073709551615u, std::nullopt},
        {"18446744073709551616", std::nullopt, std::nullopt},
        {"-9223372036854775809", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto tree = parse_tree(c.text);
        ASSERT_TRUE(tree.has_value()) << c.text;
        EXPECT_EQ(tree->as_u64(), c.u) << c.text;
        EXPECT_EQ(tree->as_i64(), c.i) << c.text;
        EXPECT_TRUE(tree->as_double().has_value()) << c.text;
    }
    auto s = parse_tree("\"5\"");
    EXPECT_EQ(s->as_u64(), std::nullopt);
    EXPECT_EQ(s->as_double(), std::nullopt);
}

}  // namespace
