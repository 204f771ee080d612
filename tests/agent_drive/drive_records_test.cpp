// Readers of the shared drive records: every case is a JSON text and either the record it gives or a word the
// refusal must name.

#include "drive/drive_records.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace helvo::agent {
namespace {

using ::testing::HasSubstr;

struct Case {
    const char* json;
    const char* refusal;  // nullptr: accepted
};

// Runs `read` over every case; accepted values go to `check`.
template <class T>
void run_cases(std::function<reader::Refusal(const nlohmann::json&, T&)> read, std::initializer_list<Case> cases,
               std::function<void(const char*, const T&)> check = {}) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        T out{};
        auto refused = read(nlohmann::json::parse(c.json), out);
        if (c.refusal) {
            ASSERT_TRUE(refused.has_value());
            EXPECT_THAT(*refused, HasSubstr(c.refusal));
        } else {
            ASSERT_FALSE(refused.has_value()) << *refused;
            if (check) check(c.json, out);
        }
    }
}

TEST(DriveRecordReaders, DriveMode) {
    run_cases<std::optional<DriveMode>>(
        reader::read_drive_mode,
        {{R"("careful")", nullptr},
         {R"("fast")", nullptr},
         {R"({"fast": null})", nullptr},
         {R"(null)", nullptr},
         {R"("Fast")", "Fast"},
         {R"({"fast": 1})", "integer"},
         {R"({"fast": null, "careful": null})", "single key"},
         {R"({})", "single key"},
         {R"({"slow": null})", "slow"},
         {R"(5)", "string or map"}},
        [](const char* json, const std::optional<DriveMode>& mode) {
            const std::string text = json;
            if (text == "null")
                EXPECT_FALSE(mode.has_value());
            else
                EXPECT_EQ(*mode, text.find("fast") != std::string::npos ? DriveMode::fast : DriveMode::careful);
        });
}

TEST(DriveRecordReaders, StateMatchAndWhatItMatches) {
    run_cases<std::optional<StateMatch>>(reader::read_state_match, {{R"("K")", nullptr},
                                                                    {R"(["a", "b"])", nullptr},
                                                                    {R"([])", nullptr},
                                                                    {R"(null)", nullptr},
                                                                    {R"(["a", 1])", "StateMatch"},
                                                                    {R"(5)", "StateMatch"},
                                                                    {R"({"a": "b"})", "StateMatch"}});
    std::optional<StateMatch> one, many, none;
    ASSERT_FALSE(reader::read_state_match("K", one));
    ASSERT_FALSE(reader::read_state_match(nlohmann::json::array({"a", "b"}), many));
    ASSERT_FALSE(reader::read_state_match(nlohmann::json::array(), none));
    EXPECT_TRUE(one->matches("K"));
    EXPECT_FALSE(one->matches("k"));
    EXPECT_FALSE(one->matches(std::nullopt));
    EXPECT_TRUE(many->matches("b"));
    EXPECT_FALSE(none->matches("a"));
}

TEST(DriveRecordReaders, AtState) {
    run_cases<std::optional<AtState>>(reader::read_at_state,
                                      {{R"({})", nullptr},
                                       {R"(["W", "M"])", nullptr},
                                       {R"({"mdiChild": "M", "window": null})", nullptr},
                                       {R"(null)", nullptr},
                                       {R"({"window": "W", "x": 1})", "`x`"},
                                       {R"(["W", "M", "X"])", "invalid length 3"},
                                       {R"({"window": 1})", "integer `1`"},
                                       {R"("W")", "struct AtState"}},
                                      [](const char* json, const std::optional<AtState>& at) {
                                          const std::string text = json;
                                          if (text == R"(["W", "M"])") {
                                              EXPECT_EQ(*at, (AtState{"W", "M"}));
                                          }
                                          if (text == R"({})") {
                                              EXPECT_EQ(*at, AtState{});
                                          }
                                          if (text.starts_with(R"({"mdiChild")")) {
                                              EXPECT_EQ(*at, (AtState{std::nullopt, "M"}));
                                          }
                                      });
}

TEST(DriveRecordReaders, LadderTakesWholeNumbersUpTo255) {
    run_cases<std::optional<std::vector<uint8_t>>>(reader::read_ladder, {{R"([1, 2, 3, 4])", nullptr},
                                                                         {R"([0])", nullptr},
                                                                         {R"([])", nullptr},
                                                                         {R"([255])", nullptr},
                                                                         {R"(null)", nullptr},
                                                                         {R"([256])", "256"},
                                                                         {R"([1.5])", "1.5"},
                                                                         {R"([1.0])", "floating point"},
                                                                         {R"([-1])", "-1"},
                                                                         {R"([null])", "null"},
                                                                         {R"(3)", "sequence"}});
}

TEST(DriveRecordReaders, PolicyAndItsRules) {
    run_cases<Policy>(
        reader::read_policy,
        {{R"({})", nullptr},
         {R"({"interruptions": []})", nullptr},
         {R"([])", nullptr},
         {R"({"interruptions": [{"className": "#32770", "action": "press", "button": "Tamam"}]})", nullptr},
         {R"({"interruptions": [{"className": "#32770", "action": {"close": null}}]})", nullptr},
         {R"({"interruptions": [["#32770", "close"]]})", nullptr},
         {R"([[["#32770", "stop", null]]])", nullptr},
         {R"(null)", "struct Policy"},
         {R"({"interruptions": null})", "sequence"},
         {R"({"rules": []})", "`rules`"},
         {R"([[], []])", "invalid length 2"},
         {R"({"interruptions": [{"className": "#32770", "action": "Press"}]})", "Press"},
         {R"({"interruptions": [{"className": "#32770"}]})", "missing field `action`"},
         {R"({"interruptions": [{"action": "stop"}]})", "missing field `className`"},
         {R"({"interruptions": [{"className": "#32770", "action": {"close": true}}]})", "boolean"},
         {R"({"interruptions": [{"className": "#32770", "action": {}}]})", "single key"},
         {R"({"interruptions": [{"className": "#32770", "action": null}]})", "null"},
         {R"({"interruptions": [["#32770"]]})", "invalid length 1"},
         {R"({"interruptions": [["#32770", "press", "Tamam", 1]]})", "invalid length 4"},
         {R"({"interruptions": [{"className": "#32770", "action": "stop", "extra": 1}]})", "`extra`"},
         {R"({"interruptions": [null]})", "struct InterruptionRule"},
         // Entries are taken in key order: the bad "action" is found before the unknown "foo", and a missing
         // field is reported only after every present entry was accepted.
         {R"({"interruptions": [{"foo": 1, "action": "Press", "className": "x"}]})", "Press"},
         {R"({"interruptions": [{"button": 5}]})", "integer `5`"}},
        [](const char* json, const Policy& policy) {
            const std::string text = json;
            if (text.find("Tamam") != std::string::npos) {
                EXPECT_EQ(policy.interruptions.at(0), (InterruptionRule{"#32770", InterruptionAction::press, "Tamam"}));
            }
            if (text.find("close") != std::string::npos) {
                EXPECT_EQ(policy.interruptions.at(0).action, InterruptionAction::close);
            }
        });
}

TEST(DriveRecordReaders, FirstRuleOfAClassApplies) {
    auto policy = read_policy(nlohmann::json::parse(
        R"({"interruptions": [["#32770", "stop"], ["#32770", "press", "Evet"], ["*", "close"]]})"));
    ASSERT_TRUE(policy.has_value());
    ASSERT_NE(policy->rule_for("#32770"), nullptr);
    EXPECT_EQ(policy->rule_for("#32770")->action, InterruptionAction::stop);
    EXPECT_EQ(policy->rule_for("TForm"), nullptr);  // "*" is the drive engine's wildcard, not a class match here
}

}  // namespace
}  // namespace helvo::agent
