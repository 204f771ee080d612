// observe.start's options: what the reader accepts and refuses (with the texts the request passes on), and the
// bounds in their order. The record path rules of both platforms.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "observe/observe_options.h"

namespace helvo::agent {
namespace {

using nlohmann::json;

std::expected<ResolvedObserveOptions, std::string> resolve_text(const std::string& text) {
    const json value = json::parse(text);
    auto options = read_observe_options(&value);
    if (!options) return std::unexpected("read: " + options.error());
    auto resolved = resolve_observe_options(*options);
    if (!resolved) return std::unexpected(resolved.error().message);
    return *resolved;
}

TEST(ObserveOptions, DefaultsFromAbsenceNullAnEmptyObjectAndNullMembers) {
    const ResolvedObserveOptions defaults{std::chrono::milliseconds(300), std::chrono::milliseconds(2000),
                                          TreeLimits{3000, 8, false, false}, std::nullopt,
                                          WatchFilter{true, true, true, true, true, false}};
    EXPECT_EQ(resolve_observe_options(read_observe_options(nullptr).value()).value(), defaults);
    for (const char* text : {"null", "{}", R"({"settleMs":null,"skeleton":null,"clicks":null,"recordPath":null})",
                             "[null,null,null,null,null,null,null,null]", R"({"skeleton":true})",
                             R"({"skeleton":{"depth":null,"other":"yok sayılır"}})"}) {
        SCOPED_TRACE(text);
        auto resolved = resolve_text(text);
        ASSERT_TRUE(resolved) << resolved.error();
        EXPECT_EQ(*resolved, defaults);
    }
}

TEST(ObserveOptions, ValuesReachTheSessionAndTheWatchFilter) {
    auto off = resolve_text(R"({"skeleton":false,"menus":false,"clicks":false,"settleMs":50,"enrichTimeoutMs":10000,
                                "recordPath":"/tmp/kayit.jsonl"})");
    ASSERT_TRUE(off) << off.error();
    EXPECT_EQ(off->settle, std::chrono::milliseconds(50));
    EXPECT_EQ(off->enrich_timeout, std::chrono::milliseconds(10000));
    EXPECT_EQ(off->skeleton, std::nullopt);
    EXPECT_EQ(off->record_path, "/tmp/kayit.jsonl");
    // tree follows the skeleton; values are never asked for.
    EXPECT_EQ(off->filter, (WatchFilter{true, false, true, false, false, false}));

    auto limits = resolve_text(R"([5000,{"depth":0,"maxNodes":20000,"pruneLists":true},1,null,false,true,false,true])");
    ASSERT_TRUE(limits) << limits.error();
    EXPECT_EQ(limits->settle, std::chrono::milliseconds(5000));
    EXPECT_EQ(limits->skeleton, (TreeLimits{20000, 0, true, false}));
    EXPECT_EQ(limits->filter, (WatchFilter{false, true, false, true, true, false}));
    auto deep = resolve_text(R"({"skeleton":{"depth":40,"maxNodes":1}})");
    ASSERT_TRUE(deep) << deep.error();
    EXPECT_EQ(deep->skeleton, (TreeLimits{1, 40, false, false}));
}

TEST(ObserveOptions, RefusalsInTheirOrder) {
    const std::string skeleton_limits = "İskelet sınırı geçersiz: depth en çok 40, maxNodes 1 ile 20000 arasında.";
    const std::string untagged = "read: data did not match any variant of untagged enum SkeletonOption";
    struct Case {
        const char* options;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"({"settleMs":49})", "settleMs 50 ile 5000 arasında olmalı."},
        {R"({"settleMs":5001})", "settleMs 50 ile 5000 arasında olmalı."},
        {R"({"enrichTimeoutMs":0})", "enrichTimeoutMs 1 ile 10000 arasında olmalı."},
        {R"({"enrichTimeoutMs":10001})", "enrichTimeoutMs 1 ile 10000 arasında olmalı."},
        {R"({"skeleton":{"depth":41}})", skeleton_limits},
        {R"({"skeleton":{"maxNodes":0}})", skeleton_limits},
        {R"({"skeleton":{"maxNodes":20001}})", skeleton_limits},
        {R"({"recordPath":"kayit.jsonl"})", "recordPath mutlak bir dosya yolu olmalı."},
        {R"({"recordPath":""})", "recordPath mutlak bir dosya yolu olmalı."},
        // Each check comes before the next one.
        {R"({"settleMs":1,"enrichTimeoutMs":0,"skeleton":{"depth":99},"recordPath":"x"})",
         "settleMs 50 ile 5000 arasında olmalı."},
        {R"({"enrichTimeoutMs":0,"skeleton":{"depth":99},"recordPath":"x"})",
         "enrichTimeoutMs 1 ile 10000 arasında olmalı."},
        {R"({"skeleton":{"depth":99},"recordPath":"x"})", skeleton_limits},
        // The reader's own refusals.
        {R"({"settle":300})",
         "read: unknown field `settle`, expected one of `settleMs`, `skeleton`, `enrichTimeoutMs`, `recordPath`, "
         "`windows`, `menus`, `focus`, `clicks`"},
        {R"({"settleMs":"300"})", "read: invalid type: string \"300\", expected u64"},
        {R"({"settleMs":-1})", "read: invalid value: integer `-1`, expected u64"},
        {R"({"settleMs":300.0})", "read: invalid type: floating point `300.0`, expected u64"},
        {R"({"windows":1})", "read: invalid type: integer `1`, expected a boolean"},
        {R"({"recordPath":5})", "read: invalid type: integer `5`, expected a string"},
        {R"({"skeleton":3})", untagged},
        {R"({"skeleton":"evet"})", untagged},
        {R"({"skeleton":[8]})", untagged},
        {R"({"skeleton":{"depth":-1}})", untagged},
        {R"({"skeleton":{"depth":4294967296}})", untagged},
        {R"({"skeleton":{"pruneLists":1}})", untagged},
        {"[300]", "read: invalid length 1, expected struct ObserveOptions with 8 elements"},
        {"[null,null,null,null,null,null,null,null,null]", "read: invalid length 9, expected fewer elements in array"},
        {"true", "read: invalid type: boolean `true`, expected struct ObserveOptions"},
        {R"("seçenek")", "read: invalid type: string \"seçenek\", expected struct ObserveOptions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        auto resolved = resolve_text(c.options);
        ASSERT_FALSE(resolved);
        EXPECT_EQ(resolved.error(), c.error);
    }
}

TEST(ObserveOptions, RecordPathsAreAbsoluteByEachPlatformsRule) {
    struct Case {
        const char* path;
        bool posix;
        bool windows;
    };
    const std::vector<Case> cases = {
        {"/tmp/kayit.jsonl", true, false},         {"kayit.jsonl", false, false},       {"", false, false},
        {"C:\\kayit.jsonl", false, true},          {"c:/kayit.jsonl", false, true},     {"C:kayit.jsonl", false, false},
        {"\\\\sunucu\\pay\\k.jsonl", false, true}, {"\\\\?\\C:\\k.jsonl", false, true}, {"\\kayit.jsonl", false, false},
        {"./kayit.jsonl", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_absolute_posix_path(c.path), c.posix);
        EXPECT_EQ(is_absolute_windows_path(c.path), c.windows);
    }
}

}  // namespace
}  // namespace helvo::agent
