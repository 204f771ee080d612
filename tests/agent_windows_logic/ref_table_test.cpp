#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "backend/windows/logic/errors.h"
#include "backend/windows/logic/ref_table.h"
#include "core/logging.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::win;
using namespace std::chrono_literals;

ElementHandle element() { return ElementHandle(std::make_shared<int>(0)); }

const AgentError unknown_ref =
    AgentError::make(ErrorCode::UnknownRef, "Eleman tanıtıcısı geçerli değil. Yeni bir anlık görüntü alın.");

TEST(WindowsRefTable, TextsCountOnAcrossForgetAndRefuseOtherProcesses) {
    RefTable refs(std::make_shared<RefCounter>());
    ElementHandle first = element();
    EXPECT_EQ(refs.issue(100, first), "w1");
    for (int i = 2; i <= 7; ++i) EXPECT_EQ(refs.issue(100, element()), "w" + std::to_string(i));

    auto found = refs.lookup(100, "w1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get(), first.get());
    // Only the exact text of a reference issued for that process names it.
    for (auto [pid, ref] : std::vector<std::pair<std::uint32_t, std::string>>{
             {200, "w1"}, {100, "w0"}, {100, "w8"}, {100, "W1"}, {100, "w01"}, {100, "1"}, {100, ""}}) {
        EXPECT_EQ(refs.lookup(pid, ref), std::unexpected(unknown_ref)) << pid << " " << ref;
    }

    refs.forget();
    EXPECT_EQ(refs.size(), 0u);
    EXPECT_EQ(refs.lookup(100, "w7"), std::unexpected(unknown_ref));
    EXPECT_EQ(refs.issue(100, element()), "w8");
}

TEST(WindowsRefTable, ElementsAreReleasedWhenTheTableLetsThemGo) {
    RefTable refs(std::make_shared<RefCounter>());
    ElementHandle held = element();
    refs.issue(100, held);
    refs.issue(100, held);  // every read names the element anew
    EXPECT_EQ(held.use_count(), 3);
    refs.forget();
    EXPECT_EQ(held.use_count(), 1);
}

TEST(WindowsRefTable, AFullTableIsEmptiedWithAWarningBeforeTheNextIssue) {
    std::FILE* log = std::tmpfile();
    init_logging(LogLevel::warn, log);
    RefTable refs(std::make_shared<RefCounter>());
    ElementHandle held = element();
    for (std::size_t i = 0; i < RefTable::capacity; ++i) refs.issue(100, held);
    EXPECT_EQ(refs.size(), 50000u);
    EXPECT_TRUE(refs.lookup(100, "w50000"));

    EXPECT_EQ(refs.issue(100, held), "w50001");
    EXPECT_EQ(refs.size(), 1u);
    EXPECT_EQ(held.use_count(), 2);
    EXPECT_EQ(refs.lookup(100, "w1"), std::unexpected(unknown_ref));
    EXPECT_EQ(refs.lookup(100, "w50000"), std::unexpected(unknown_ref));
    EXPECT_TRUE(refs.lookup(100, "w50001"));

    std::fflush(log);
    std::rewind(log);
    char buffer[512] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, log);
    EXPECT_EQ(std::string(buffer, n), "[desktop-agent WARN] tanıtıcı tablosu doldu (50000), boşaltılıyor\n");
    init_logging(LogLevel::off);
    std::fclose(log);
}

// A worker that hung or panicked leaves its backend behind; the next backend shares the agent's counter, so an old
// reference is unknown to it instead of naming whatever element got the same number.
TEST(WindowsRefTable, ReferencesOfAnAbandonedBackendNeverNameAnotherElement) {
    auto counter = std::make_shared<RefCounter>();
    RefTable old_backend(counter);
    EXPECT_EQ(old_backend.issue(100, element()), "w1");
    EXPECT_EQ(old_backend.issue(100, element()), "w2");

    RefTable new_backend(counter);
    EXPECT_EQ(new_backend.lookup(100, "w1"), std::unexpected(unknown_ref));
    EXPECT_EQ(new_backend.issue(100, element()), "w3");
    EXPECT_EQ(new_backend.lookup(100, "w2"), std::unexpected(unknown_ref));
}

TEST(WindowsRefTable, AgeCountsFromTheIssueAndNeverGoesBelowZero) {
    RefClock::time_point now{100s};
    RefTable refs(std::make_shared<RefCounter>(), [&] { return now; });
    refs.issue(100, element());
    now += 250ms;
    EXPECT_EQ(refs.age(100, "w1"), RefClock::duration(250ms));
    EXPECT_EQ(refs.age(200, "w1"), std::nullopt);
    EXPECT_EQ(refs.age(100, "w2"), std::nullopt);
    now = RefClock::time_point{99s};
    EXPECT_EQ(refs.age(100, "w1"), RefClock::duration::zero());
}

}  // namespace
