// The silent login record as the page sends it and as it goes to the engine.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/consultation/silent_login.h"

namespace helvo {
namespace {

using json = nlohmann::json;
namespace consultation = services::consultation;

TEST(SilentLogin, ReadingAcceptsThePagesFormsAndNamesWhatIsWrong) {
    struct Case {
        const char* what;
        json value;
        std::string error;  // empty: accepted
    };
    const json base = {{"username", "u"}, {"password", "p"}};
    auto with = [&](const char* key, json value) {
        json v = base;
        v[key] = std::move(value);
        return v;
    };
    const Case cases[] = {
        {"two texts", base, ""},
        {"unknown keys ignored", with("hastane", "x"), ""},
        {"optional nulls",
         json{{"username", "u"}, {"password", "p"}, {"organizasyonId", nullptr}, {"candidateDoctors", nullptr}}, ""},
        {"largest organisation", with("organizasyonId", 4294967295LL), ""},
        {"positional form", json::array({"u", "p", 3, json::array({"Dr. A"})}), ""},
        {"positional form, optional fields left off", json::array({"u", "p"}), ""},
        {"organisation too large", with("organizasyonId", 4294967296LL),
         "invalid value: integer `4294967296`, expected u32"},
        {"organisation negative", with("organizasyonId", -1), "invalid value: integer `-1`, expected u32"},
        {"organisation fractional", with("organizasyonId", 2.5), "invalid type: floating point `2.5`, expected u32"},
        {"organisation as text", with("organizasyonId", "2"), "invalid type: string \"2\", expected u32"},
        {"doctor that is no text", with("candidateDoctors", json::array({"Dr. A", 1})),
         "invalid type: integer `1`, expected a string"},
        {"doctors as one text", with("candidateDoctors", "Dr. A"),
         "invalid type: string \"Dr. A\", expected a sequence"},
        {"no password", json{{"username", "u"}}, "missing field `password`"},
        {"password null", with("password", nullptr), "invalid type: null, expected a string"},
        {"user name that is no text", with("username", 5), "invalid type: integer `5`, expected a string"},
        {"positional form too short", json::array({"u"}),
         "invalid length 1, expected struct SilentLoginPayload with 4 elements"},
    };
    for (const auto& c : cases) {
        auto read = consultation::silent_login_from_json(c.value);
        auto check = consultation::check_silent_login_payload(c.value);
        if (c.error.empty()) {
            EXPECT_TRUE(read.has_value()) << c.what << ": " << read.error();
            EXPECT_FALSE(check.has_value()) << c.what;
        } else {
            ASSERT_FALSE(read.has_value()) << c.what;
            EXPECT_EQ(read.error(), c.error) << c.what;
            EXPECT_EQ(check, c.error) << c.what;
        }
    }
}

TEST(SilentLogin, WrittenWithSortedKeysAndOnlyThePresentOptionalFields) {
    auto full = consultation::silent_login_from_json(json::array({"dr.ayse", "p", 2, json::array({"Dr. A"})}));
    ASSERT_TRUE(full);
    EXPECT_EQ(consultation::silent_login_to_json(*full).dump(),
              R"({"candidateDoctors":["Dr. A"],"organizasyonId":2,"password":"p","username":"dr.ayse"})");
    auto bare =
        consultation::silent_login_from_json(json{{"password", "p"}, {"username", "u"}, {"candidateDoctors", nullptr}});
    ASSERT_TRUE(bare);
    EXPECT_EQ(consultation::silent_login_to_json(*bare).dump(), R"({"password":"p","username":"u"})");
}

}  // namespace
}  // namespace helvo
