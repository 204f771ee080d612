#include <string>

#include <gtest/gtest.h>

#include "core/profile.h"

namespace helvo::agent {
namespace {

using Json = nlohmann::json;

// The message of a refused profile (BAD_REQUEST), or "" when it was accepted.
std::string refusal(const std::string& profile_json) {
    auto result = read_app_profile(Json{{"appProfile", Json::parse(profile_json)}});
    if (result) return "";
    EXPECT_EQ(result.error().code, ErrorCode::BadRequest);
    return result.error().message;
}

CompiledProfile accepted(const std::string& profile_json) {
    auto result = read_app_profile(Json{{"appProfile", Json::parse(profile_json)}});
    EXPECT_TRUE(result) << (result ? "" : result.error().message);
    if (!result || !*result) return compile_empty_profile();
    return std::move(**result);
}

TEST(ReadAppProfile, AbsentNullOrNoObjectGivesNoProfile) {
    for (const char* payload : {R"({})", R"({"appProfile": null})", R"([1])", R"(null)", R"("x")"}) {
        auto result = read_app_profile(Json::parse(payload));
        ASSERT_TRUE(result) << payload;
        EXPECT_FALSE(*result) << payload;
    }
}

TEST(ReadAppProfile, EmptyObjectIsTheEmptyProfile) {
    auto profile = accepted("{}");
    EXPECT_EQ(profile.profile, AppProfile{});
    EXPECT_FALSE(profile.process_pattern);
    EXPECT_TRUE(profile.title_patterns.empty());
}

TEST(ReadAppProfile, FullProfileIsReadFieldByField) {
    auto p = accepted(R"({
        "id": "hbys", "processPattern": "hbys\\.exe", "mainWindowClass": "TMainForm",
        "loginWindowClasses": ["TLoginForm"], "ignoredClasses": ["TTimer"], "knownTitles": ["Ana Sayfa"],
        "titlePatterns": ["Hasta: .+"], "safeClasses": ["TLabel"], "safeNamePatterns": ["[A-Z]{3}"],
        "knownWords": ["hasta"], "treeNameMaxDepth": 0, "patientFieldClasses": ["TPatientPanel"],
        "screen": {"ignoredClasses": ["A"], "subStateClasses": ["TPageControl"], "interruptionClasses": ["B"],
                   "stateClasses": ["C"], "maxNodes": 5000, "timeoutMs": 3000},
        "allowedButtons": [{"form": "TMainForm", "name": "Kaydet"}],
        "writableFields": [{"form": "TMainForm", "target": {"className": "TEdit", "controlType": "Edit",
                                                             "name": "Ad"}}],
        "readNames": [{"form": "TMainForm", "container": "TTree"}, ["TF", "TC", true]]
    })");
    const auto& r = p.profile;
    EXPECT_EQ(r.id, "hbys");
    EXPECT_EQ(r.tree_name_max_depth, 0u);
    EXPECT_EQ(r.screen.max_nodes, 5000u);
    EXPECT_EQ(r.screen.sub_state_classes, std::vector<std::string>{"TPageControl"});
    EXPECT_EQ(r.allowed_buttons.at(0).name, "Kaydet");
    EXPECT_EQ(r.writable_fields.at(0).target.name, "Ad");
    EXPECT_FALSE(r.read_names.at(0).dates);  // dates defaults to false
    EXPECT_TRUE(r.read_names.at(1).dates);   // the array form of a record
    EXPECT_EQ(p.title_patterns.size(), 1u);
    EXPECT_EQ(p.safe_name_patterns.size(), 1u);
}

TEST(ReadAppProfile, ReadingRefusals) {
    const std::string prefix = "Uygulama profili okunamadı: ";
    struct Case {
        const char* profile;
        const char* reason;
    } cases[] = {
        {R"({"loginWindowClasses": null})", "invalid type: null, expected a sequence"},
        {R"({"titlePattern": []})", "unknown field `titlePattern`, expected one of `id`, `processPattern`, "},
        {R"({"allowedButtons": [{"form": "F"}]})", "missing field `name`"},
        {R"({"treeNameMaxDepth": -1})", "invalid value: integer `-1`, expected u32"},
        {R"({"treeNameMaxDepth": 1.5})", "invalid type: floating point `1.5`, expected u32"},
        {R"({"treeNameMaxDepth": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"screen": null})", "invalid type: null, expected struct ScreenProfile"},
        {R"({"screen": {"maxNodes": "5"}})", R"(invalid type: string "5", expected u64)"},
        {R"({"knownTitles": ["a", 3]})", "invalid type: integer `3`, expected a string"},
        {R"({"readNames": [{"form": "F", "container": "C", "dates": null}]})",
         "invalid type: null, expected a boolean"},
        {R"({"readNames": [["F"]]})", "invalid length 1, expected struct ReadName with 3 elements"},
        {R"({"allowedButtons": [["F", "N", "x"]]})", "invalid length 3, expected fewer elements in array"},
        {R"({"writableFields": [{"form": "F", "target": {"className": "TEdit"}}]})", "missing field `controlType`"},
        {R"({"writableFields": [{"form": "F", "target": {"className": "E", "controlType": "Edit", "enabled": 1}}]})",
         "unknown field `enabled`"},
        {R"(5)", "invalid type: integer `5`, expected struct AppProfile"},
    };
    for (const auto& c : cases) {
        std::string message = refusal(c.profile);
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << c.profile << " -> " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.profile << " -> " << message;
    }
}

TEST(CompileProfile, ScreenLimits) {
    const std::string max_nodes = "screen.maxNodes 200 ile 20000 arasında olmalı.";
    const std::string timeout = "Uygulama profilinde screen.timeoutMs 1 ile 60000 arasında olmalı.";
    struct Case {
        const char* screen;
        std::string expected;
    } cases[] = {
        {R"({"maxNodes": 199})", max_nodes},
        {R"({"maxNodes": 20001})", max_nodes},
        {R"({"maxNodes": 200})", ""},
        {R"({"maxNodes": 20000})", ""},
        {R"({"timeoutMs": 0})", timeout},
        {R"({"timeoutMs": 60001})", timeout},
        {R"({"timeoutMs": 1})", ""},
        {R"({"timeoutMs": 60000})", ""},
        {R"({"maxNodes": 1, "timeoutMs": 0})", max_nodes},  // the node limit is checked first
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(std::string(R"({"screen": )") + c.screen + "}"), c.expected) << c.screen;
}

TEST(CompileProfile, ButtonsReadNamesAndWritableFields) {
    const std::string button = "Uygulama profilinde allowedButtons öğesi form ve okunabilir bir buton adı taşımalı.";
    const std::string read_names =
        "Uygulama profilinde readNames en çok 32 öğe olabilir, her biri form ve container taşımalı.";
    const std::string ref =
        "Uygulama profilinde writableFields kanıtı ref taşıyamaz (referans kısa ömürlü, profil kalıcı).";
    const std::string field =
        "Uygulama profilinde writableFields öğesi form ve sınıf + tür taşıyan bir kanıt içermeli.";
    struct Case {
        std::string profile;
        std::string expected;
    } cases[] = {
        {R"({"allowedButtons": [{"form": "F", "name": " ~ "}]})", button},
        {R"({"allowedButtons": [{"form": "F", "name": "~~"}]})", ""},
        {R"({"allowedButtons": [{"form": "F", "name": "x"}]})", ""},
        {R"({"allowedButtons": [{"form": "   ", "name": "x"}]})", button},
        {R"({"allowedButtons": [{"form": "F", "name": "\u00a0\t"}]})", button},
        {R"({"readNames": [{"form": "F", "container": " "}]})", read_names},
        {R"({"writableFields": [{"form": "", "target": {"className": "E", "controlType": "Edit", "ref": "w1"}}]})",
         ref},
        {R"({"writableFields": [{"form": "F", "target": {"className": " ", "controlType": "Edit"}}]})", ""},
        {R"({"writableFields": [{"form": " ", "target": {"className": "E", "controlType": "Edit"}}]})", field},
        {R"({"writableFields": [{"form": "F", "target": {"className": "E", "controlType": ""}}]})", field},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.profile), c.expected) << c.profile;

    std::string entries;
    for (int i = 0; i < 33; ++i) entries += std::string(i ? "," : "") + R"({"form": "F", "container": "C"})";
    EXPECT_EQ(refusal(R"({"readNames": [)" + entries + "]}"), read_names);
    entries.resize(entries.rfind(",{"));
    EXPECT_EQ(refusal(R"({"readNames": [)" + entries + "]}"), "");
}

TEST(CompileProfile, PatternRefusals) {
    struct Case {
        const char* profile;
        std::string expected;
    } cases[] = {
        {R"({"titlePatterns": [".*"]})",
         "Uygulama profilinde her metne uyan desen (titlePatterns): .*. Desen içeriğin tamamını tarif etmeli."},
        {R"({"safeNamePatterns": [".+"]})",
         "Uygulama profilinde her metne uyan desen (safeNamePatterns): .+. Desen içeriğin tamamını tarif etmeli."},
        {R"({"safeNamePatterns": ["("]})", "Uygulama profilinde geçersiz desen (safeNamePatterns): ^(?:()$"},
        {R"({"titlePatterns": ["Hasta", "[a-"]})", "Uygulama profilinde geçersiz desen (titlePatterns): ^(?:[a-)$"},
        {R"({"processPattern": "a("})", "Uygulama profilinde geçersiz desen (processPattern): (?i)^(?:a()$"},
        {R"({"processPattern": ".*"})", ""},  // the over-broad test does not apply to the process pattern
        {R"({"titlePatterns": ["(?s).*"]})",
         "Uygulama profilinde her metne uyan desen (titlePatterns): (?s).*. Desen içeriğin tamamını tarif etmeli."},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.profile), c.expected) << c.profile;
}

// An unbalanced pattern must not close the anchoring group and leave an alternative outside the anchors: wrapped
// as written, "a)|(b" would read "^(?:a)|(b)$" and match any text that merely starts with "a".
TEST(CompileProfile, UnbalancedPatternCannotEscapeTheAnchors) {
    EXPECT_EQ(refusal(R"({"safeNamePatterns": ["a)|(b"]})"),
              "Uygulama profilinde geçersiz desen (safeNamePatterns): ^(?:a)|(b)$");
    EXPECT_EQ(refusal(R"({"processPattern": "x)|(.*"})"),
              "Uygulama profilinde geçersiz desen (processPattern): (?i)^(?:x)|(.*)$");
}

TEST(CompileProfile, PatternsMatchWholeTexts) {
    auto p = accepted(R"({"processPattern": "hbys\\.exe", "titlePatterns": ["Hasta|Doktor", "Protokol \\d+"]})");
    ASSERT_TRUE(p.process_pattern);
    EXPECT_TRUE(profile_pattern_matches(*p.process_pattern, "HBYS.EXE"));
    EXPECT_TRUE(profile_pattern_matches(*p.process_pattern, "hbys.exe"));
    EXPECT_FALSE(profile_pattern_matches(*p.process_pattern, "hbys.exe.bak"));
    EXPECT_FALSE(profile_pattern_matches(*p.process_pattern, "hbys.exe\n"));  // no trailing line break

    const Regex& alternatives = p.title_patterns.at(0);
    EXPECT_TRUE(profile_pattern_matches(alternatives, "Hasta"));
    EXPECT_TRUE(profile_pattern_matches(alternatives, "Doktor"));
    EXPECT_FALSE(profile_pattern_matches(alternatives, "Hasta Doktor"));
    EXPECT_FALSE(profile_pattern_matches(alternatives, "hasta"));  // case-sensitive
    EXPECT_TRUE(profile_pattern_matches(p.title_patterns.at(1), "Protokol 42"));

    // Copies share the compiled expressions.
    CompiledProfile copy = p;
    EXPECT_TRUE(profile_pattern_matches(copy.title_patterns.at(1), "Protokol 7"));
}

}  // namespace
}  // namespace helvo::agent
