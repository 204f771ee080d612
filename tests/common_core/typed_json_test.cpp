#include "common/typed_json.h"

#include <gtest/gtest.h>

namespace helvo::typed_json {
namespace {

TEST(TypedJsonDetail, FoundTextsAndWidthErrors) {
    struct Case {
        std::string_view json;
        std::string_view expected_kind;  // what the reader wanted
        std::string_view error;          // "" when the value fits
    };
    const Case cases[] = {
        {"null", "a string", "invalid type: null, expected a string"},
        {"true", "a string", "invalid type: boolean `true`, expected a string"},
        {"[1]", "a string", "invalid type: sequence, expected a string"},
        {"{}", "a boolean", "invalid type: map, expected a boolean"},
        {R"("a\"b\\c\n")", "u32", R"(invalid type: string "a\"b\\c\n", expected u32)"},
        {"4294967295", "u32", ""},
        {"4294967296", "u32", "invalid value: integer `4294967296`, expected u32"},
        {"-1", "u32", "invalid value: integer `-1`, expected u32"},
        {"-0", "u32", ""},
        {"65535", "u16", ""},
        {"70000", "u16", "invalid value: integer `70000`, expected u16"},
        {"30.0", "u32", "invalid type: floating point `30.0`, expected u32"},
        {"1e4", "u32", "invalid type: floating point `10000.0`, expected u32"},
        {"1.5e-7", "u64", "invalid type: floating point `0.00000015`, expected u64"},
        {"18446744073709551615", "u64", ""},
        // Beyond every integer type the number is read as floating point.
        {"18446744073709551616", "u64", "invalid type: floating point `18446744073709552000.0`, expected u64"},
        {"-9223372036854775808", "i64", ""},
        {"9223372036854775808", "i64", "invalid value: integer `9223372036854775808`, expected i64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto value = nlohmann::json::parse(c.json);
        std::string error;
        if (c.expected_kind == "a string") {
            if (auto r = read_string(value); !r) error = r.error();
        } else if (c.expected_kind == "a boolean") {
            if (auto r = read_bool(value); !r) error = r.error();
        } else if (c.expected_kind == "u16") {
            if (auto r = read_u16(value); !r) error = r.error();
        } else if (c.expected_kind == "u32") {
            if (auto r = read_u32(value); !r) error = r.error();
        } else if (c.expected_kind == "u64") {
            if (auto r = read_u64(value); !r) error = r.error();
        } else {
            if (auto r = read_i64(value); !r) error = r.error();
        }
        EXPECT_EQ(error, c.error);

        // Read from text the same value gives the same detail, placed in the text.
        auto node = parse_document(c.json, 128);
        ASSERT_TRUE(node.has_value());
        const Reader reader(c.json);
        if (!c.error.empty() && c.expected_kind == "u32") {
            auto r = reader.u32(*node);
            ASSERT_FALSE(r.has_value());
            EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
            EXPECT_NE(r.error().find(" at line 1 column "), std::string::npos) << r.error();
        }
    }
}

struct Probe {
    std::string name;
    std::uint32_t count = 0;
    bool flag = false;  // optional
    bool operator==(const Probe&) const = default;
};

const Field<Probe> probe_fields[] = {
    {"name", [](const Reader& r, const Node& n, Probe& p) { return assign(r.string(n), p.name); }},
    {"count", [](const Reader& r, const Node& n, Probe& p) { return assign(r.u32(n), p.count); }},
    {"flag", [](const Reader& r, const Node& n, Probe& p) { return assign(r.boolean(n), p.flag); }, false},
};

Result<Probe> read_probe_text(std::string_view text, json::DuplicateKeys duplicates = json::DuplicateKeys::refuse) {
    auto node = json::parse_tree(text, {.max_depth = 127, .duplicate_keys = duplicates});
    if (!node) return std::unexpected(node.error().describe());
    return read_record<Probe>(Reader(text), *node, "Probe", probe_fields, Probe{});
}

TEST(TypedJsonRecord, ObjectsAndPositionalArrays) {
    struct Case {
        std::string_view text;
        std::optional<Probe> value;
        std::string_view error;
    };
    const Case cases[] = {
        {R"({"name":"a","count":1,"extra":{"deep":[null]}})", Probe{"a", 1, false}, ""},
        {R"({"count":2,"flag":true,"name":"b"})", Probe{"b", 2, true}, ""},
        {R"({"name":"a"})", std::nullopt, "missing field `count` at line 1 column 12"},
        // The first problem in document order wins over a missing field.
        {R"({"count":null})", std::nullopt, "invalid type: null, expected u32 at line 1 column 13"},
        {"{\n  \"name\": 5,\n  \"count\": 1\n}", std::nullopt,
         "invalid type: integer `5`, expected a string at line 2 column 11"},
        {R"({"name":"a","count":1,"flag":null})", std::nullopt,
         "invalid type: null, expected a boolean at line 1 column 33"},
        {R"(["a",3])", Probe{"a", 3, false}, ""},
        {R"(["a",3,true])", Probe{"a", 3, true}, ""},
        {R"(["a"])", std::nullopt, "invalid length 1, expected struct Probe with 3 elements at line 1 column 5"},
        {R"(["a",3,true,4])", std::nullopt,
         "invalid length 4, expected struct Probe with 3 elements at line 1 column 14"},
        {R"("a")", std::nullopt, R"(invalid type: string "a", expected struct Probe at line 1 column 3)"},
        {R"({"name":"a","count":1,"name":"b"})", std::nullopt, "duplicate field `name` at line 1 column 28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = read_probe_text(c.text);
        if (c.value) {
            ASSERT_TRUE(read.has_value()) << read.error();
            EXPECT_EQ(*read, *c.value);
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), c.error);
        }
    }
}

TEST(TypedJsonRecord, RepeatedKnownFieldIsRefusedEvenByALenientParse) {
    const auto read = read_probe_text(R"({"name":"a","count":1,"count":2})", json::DuplicateKeys::last_wins);
    ASSERT_FALSE(read.has_value());
    EXPECT_TRUE(read.error().starts_with("duplicate field `count`")) << read.error();
    // Unknown repeated names are skipped like any unknown member.
    EXPECT_TRUE(read_probe_text(R"({"x":1,"x":2,"name":"a","count":1})", json::DuplicateKeys::last_wins).has_value());
}

TEST(TypedJsonRecord, RunTimeValuesReadLikeTextWithoutPositions) {
    const auto node = node_from_json(nlohmann::json{{"name", "a"}, {"count", 30.0}});
    const auto read = read_record<Probe>(Reader(), node, "Probe", probe_fields, Probe{});
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), "invalid type: floating point `30.0`, expected u32");

    const auto missing =
        read_record<Probe>(Reader(), node_from_json(nlohmann::json::object()), "Probe", probe_fields, Probe{});
    EXPECT_EQ(missing.error(), "missing field `name`");
}

// The three families of documents word the same refusal differently; each text below is one a caller reports.
TEST(TypedJsonDialect, SameValueWordedPerDialect) {
    struct Case {
        std::string_view text;
        Dialect dialect;
        std::string error;  // of reading the value as a u32 field of the two-field record "R" (one required)
    };
    const std::string long_text = "\"" + std::string(70, 'x') + "\"";
    const std::string long_error =
        "invalid type: string \"" + std::string(64, 'x') + "…\", expected an integer from 0 to 4294967295";
    const Case cases[] = {
        {R"("a\u0000b")", Dialect::stored, R"(invalid type: string "a\0b", expected u32)"},
        {R"("a\u0000b")", Dialect::request, R"(invalid type: string "a\x00b", expected u32)"},
        {R"("a\"b")", Dialect::fixture, R"(invalid type: string "a"b", expected an integer from 0 to 4294967295)"},
        {long_text, Dialect::fixture, long_error},
        {"1.50", Dialect::stored, "invalid type: floating point `1.5`, expected u32"},
        {"1.50", Dialect::fixture, "invalid type: floating point `1.50`, expected an integer from 0 to 4294967295"},
        {"99999999999999999999", Dialect::stored,
         "invalid type: floating point `100000000000000000000.0`, expected u32"},
        {"99999999999999999999", Dialect::fixture,
         "invalid value: integer `99999999999999999999`, expected an integer from 0 to 4294967295"},
        // The array form: too long, too short.
        {"[1,2,3]", Dialect::stored, "invalid length 3, expected struct R with 2 elements"},
        {"[1,2,3]", Dialect::request, "invalid length 3, expected fewer elements in array"},
        {"[1,2,3]", Dialect::fixture, "invalid length 3, expected at most 2 values for struct R"},
        {"[]", Dialect::stored, "invalid length 0, expected struct R with 2 elements"},
        {"[]", Dialect::request, "invalid length 0, expected struct R with 2 elements"},
        {"[]", Dialect::fixture, "invalid length 0, expected at least 1 values for struct R"},
        {"true", Dialect::fixture, "invalid type: boolean `true`, expected struct R (an object or an array)"},
        {R"({"n":1,"z":2})", Dialect::request, "unknown field `z`, expected one of `n`, `m`"},
    };
    struct F {
        std::string_view key;
        bool required;
    };
    const F fields[] = {{"n", true}, {"m", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto node = parse_document(c.text, 8);
        ASSERT_TRUE(node.has_value());
        const RecordRules rules{
            .name = "struct R",
            .dialect = c.dialect,
            .unknown = c.dialect == Dialect::request ? UnknownMembers::refuse : UnknownMembers::skip,
            .array_min = 1};
        const auto read_u32_field = [&](const F&, const Node& value) -> Status {
            if (auto read = u32_value(value, c.dialect); !read) return std::unexpected(read.error());
            return {};
        };
        // A scalar is read as the field itself; arrays and objects as the record.
        auto status = node->is_array() || node->is_object() || node->is_bool()
                          ? read_fields(*node, std::span<const F>(fields), rules, read_u32_field)
                          : read_u32_field(fields[0], *node);
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(status.error().message, c.error);
    }
}

TEST(TypedJsonDocument, StrictTextAndDepthLimit) {
    const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    EXPECT_TRUE(parse_document(nested(127), 127).has_value());
    const auto too_deep = parse_document(nested(128), 127);
    ASSERT_FALSE(too_deep.has_value());
    EXPECT_TRUE(too_deep.error().starts_with("recursion limit exceeded at line 1 column ")) << too_deep.error();

    for (const std::string_view bad : {"\xEF\xBB\xBF{}", "{} x", "{\"a\":1,}", "// c\n{}", "{\"a\":1,\"a\":1}"}) {
        EXPECT_FALSE(parse_document(bad, 127).has_value()) << bad;
    }
}

}  // namespace
}  // namespace helvo::typed_json
