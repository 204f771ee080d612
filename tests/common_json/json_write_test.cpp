#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/json.h"

namespace {

using helvo::json::format_double;
using helvo::json::Json;
using helvo::json::OrderedJson;
using helvo::json::write_compact;

TEST(JsonWrite, DoublesTakeTheShortestFormThatReadsBack) {
    struct Case {
        double value;
        std::string written;
    };
    const std::vector<Case> cases = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-2.0, "-2.0"},
        {0.1, "0.1"},
        {1.5, "1.5"},
        {123.456, "123.456"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.25e16, "1.25e16"},
        {1e20, "1e20"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {0.30000000000000004, "0.30000000000000004"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_double(c.value), c.written) << c.written;
        if (std::isfinite(c.value)) {
            // Reads back to the same bits.
            auto back = helvo::json::parse(c.written);
            ASSERT_TRUE(back.has_value()) << c.written;
            EXPECT_EQ(back->get<double>(), c.value) << c.written;
        }
    }
}

TEST(JsonWrite, StringsEscapeOnlyWhatJsonRequires) {
    struct Case {
        std::string text;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"plain", "\"plain\""},
        {"q\"b\\", R"("q\"b\\")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f/<>&'", "\"\x7f/<>&'\""},
        {"Çağrı İş ıİ ü", "\"Çağrı İş ıİ ü\""},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) EXPECT_EQ(write_compact(Json(c.text)).value(), c.written) << c.written;
}

TEST(JsonWrite, MembersInByteOrderUnlessOrdered) {
    Json built = Json::object();
    built["message"] = "m";
    built["code"] = "C";
    built["\xC3\xA7"] = 1;  // non-ASCII sorts after every ASCII name (unsigned bytes)
    built["Z"] = 2;
    built["arr"] = Json::array({3, 1, 2});
    EXPECT_EQ(write_compact(built).value(),
              "{\"Z\":2,\"arr\":[3,1,2],\"code\":\"C\",\"message\":\"m\",\"\xC3\xA7\":1}");

    OrderedJson env;
    env["id"] = nullptr;
    env["type"] = "agent.ready";
    env["payload"] = OrderedJson::object();
    EXPECT_EQ(write_compact(env).value(), R"({"id":null,"type":"agent.ready","payload":{}})");
}

TEST(JsonWrite, NumbersKeepTheirKind) {
    Json v = {{"i", -5}, {"u", 18446744073709551615ull}, {"f", 2.0}, {"g", 2.5}};
    EXPECT_EQ(write_compact(v).value(), R"({"f":2.0,"g":2.5,"i":-5,"u":18446744073709551615})");
}

TEST(JsonWrite, IllFormedTextFailsOrIsRepairedAsAsked) {
    Json bad = {{"k", std::string("a\xFF"
                                  "b")}};
    auto strict = write_compact(bad);
    EXPECT_FALSE(strict.has_value());
    EXPECT_EQ(helvo::json::write_compact_lossy(bad),
              "{\"k\":\"a\xEF\xBF\xBD"
              "b\"}");

    // A failed text leaves what was written before it alone; a repaired one is escaped like any other.
    std::string out = "[";
    EXPECT_FALSE(helvo::json::append_string_literal(out, "q\"\n\xE2\x82"));
    EXPECT_EQ(out, "[");
    EXPECT_TRUE(helvo::json::append_string_literal(out,
                                                   "q\"\n\xE2\x82"
                                                   "\xEF\xBF\xBD",
                                                   true));
    EXPECT_EQ(out, "[\"q\\\"\\n\xEF\xBF\xBD\xEF\xBF\xBD\"");

    Json bad_key = Json::object();
    bad_key[std::string("\xC3")] = 1;
    EXPECT_FALSE(write_compact(bad_key).has_value());
}

TEST(JsonWrite, WrittenTextReadsBackEqual) {
    const std::string text =
        R"({"a":[1,-2,3.25,1e-7,true,false,null,"x\u0001y"],"b":{"c":{"d":[]}},"e":"\u00e7\ud83d\ude00"})";
    auto first = helvo::json::parse(text);
    ASSERT_TRUE(first.has_value());
    const std::string written = write_compact(*first).value();
    auto second = helvo::json::parse(written);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(write_compact(*second).value(), written);
}

}  // namespace
