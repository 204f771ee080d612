#include <gtest/gtest.h>

#include <limits>

#include "backend/fake/effects.h"
#include "backend/fake/fake_refs.h"
#include "fake_test_support.h"

namespace {

using namespace fake_test;
using namespace std::chrono_literals;

const Instant refs_t0 = std::chrono::steady_clock::now();

const std::string refs_desktop = R"({"processes":[
  {"pid":10,"name":"his.exe","windows":[
    {"controlType":"Window","tag":"main","children":[{"controlType":"Button","tag":"save"}]}]},
  {"pid":20,"name":"other.exe","windows":[{"controlType":"Window","tag":"other"}]},
  {"pid":20,"name":"later-twin.exe"}]})";

TEST(FakeRefs, ReferenceTexts) {
    struct Case {
        std::string text;
        std::optional<NodeIndex> index;
    };
    const std::vector<Case> cases = {
        {"f3", 3},
        {"f+3", 3},
        {"f0", 0},
        {"f007", 7},
        {"f18446744073709551615", 18446744073709551615u},
        {"f", std::nullopt},
        {"f+", std::nullopt},
        {"f-3", std::nullopt},
        {"f++3", std::nullopt},
        {"F3", std::nullopt},
        {"3", std::nullopt},
        {"f3x", std::nullopt},
        {"f 3", std::nullopt},
        {"f18446744073709551616", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_fake_ref(c.text), c.index) << c.text;
    EXPECT_EQ(fake_ref_text(17), "f17");
}

TEST(FakeRefs, LookupRefusesWhatThisBackendCannotVouchFor) {
    FakeWorld world = world_from(refs_desktop);
    FakeRefTable refs;
    EXPECT_EQ(refs.issue(1, refs_t0), "f1");
    refs.issue(2, refs_t0);
    refs.issue(99, refs_t0);  // issued, but outside the arena

    const AgentError unknown =
        AgentError::make(ErrorCode::UnknownRef, "Eleman tanıtıcısı geçerli değil. Yeni bir anlık görüntü alın.");
    EXPECT_EQ(refs.lookup(world, 10, "f1"), NodeIndex{1});
    EXPECT_EQ(refs.lookup(world, 10, "f+1"), NodeIndex{1});
    EXPECT_EQ(refs.lookup(world, 10, "f0"), std::unexpected(unknown));  // never issued by this backend
    EXPECT_EQ(refs.lookup(world, 20, "f1"), std::unexpected(unknown));  // another process's element
    EXPECT_EQ(refs.lookup(world, 10, "f99"), std::unexpected(unknown));
    EXPECT_EQ(refs.lookup(world, 10, "x1"), std::unexpected(unknown));

    apply_effect(world, Effect{effect::Close{"save"}}, refs_t0);
    EXPECT_EQ(refs.lookup(world, 10, "f1"),
              std::unexpected(
                  AgentError::make(ErrorCode::ElementGone, "Eleman artık ekranda yok. Yeni bir anlık görüntü alın.")));

    // A backend made for a new worker, or this one after a target attach, knows none of them.
    EXPECT_EQ(FakeRefTable{}.lookup(world, 20, "f2"), std::unexpected(unknown));
    refs.forget();
    EXPECT_EQ(refs.lookup(world, 20, "f2"), std::unexpected(unknown));
}

TEST(FakeRefs, OnlyTheFirstProcessWithAPidCounts) {
    FakeWorld world = world_from(refs_desktop);
    FakeRefTable refs;
    refs.issue(2, refs_t0);
    const AgentError gone =
        AgentError::make(ErrorCode::TargetGone, "Hedef uygulama kapandı. Uygulamayı yeniden açıp tekrar seçin.");

    EXPECT_EQ(require_live_process(world, refs, 20, "f2"), NodeIndex{2});
    EXPECT_EQ(check_live_process(world, 30), std::unexpected(gone));
    apply_effect(world, Effect{effect::Exit{20}}, refs_t0);
    // The later process with the same pid is alive, but never found.
    EXPECT_EQ(check_live_process(world, 20), std::unexpected(gone));
    // The process check comes first, whatever the reference.
    EXPECT_EQ(require_live_process(world, refs, 20, "nonsense"), std::unexpected(gone));
}

TEST(FakeRefs, AgeCountsFromTheLastIssuePlusTheWorldsExtraAge) {
    FakeWorld world = world_from(refs_desktop);
    FakeRefTable refs;
    refs.issue(0, refs_t0);
    EXPECT_EQ(refs.age(0, refs_t0 + 250ms, world.ref_age), 250ms);

    apply_effect(world, Effect{effect::AgeRefs{1000}}, refs_t0);
    refs.issue(1, refs_t0 + 300ms);  // issued after the effect: still older by the same amount
    EXPECT_EQ(refs.age(0, refs_t0 + 300ms, world.ref_age), 1300ms);
    EXPECT_EQ(refs.age(1, refs_t0 + 300ms, world.ref_age), 1000ms);

    // Reading an element's path puts its old issue instant back.
    const auto before = refs.issued_at(0);
    refs.issue(0, refs_t0 + 300ms);
    refs.restore(0, before);
    EXPECT_EQ(refs.age(0, refs_t0 + 300ms, world.ref_age), 1300ms);
    refs.restore(5, std::nullopt);
    EXPECT_FALSE(refs.issued_at(5).has_value());

    apply_effect(world, Effect{effect::AgeRefs{std::numeric_limits<std::uint64_t>::max()}}, refs_t0);
    EXPECT_EQ(refs.age(0, refs_t0 + 300ms, world.ref_age), std::chrono::milliseconds::max());
}

}  // namespace
