// The core worker jobs run directly against the scripted backend: gone checks, elevation, target lists and the
// session probe's verdicts.

#include "requests/worker_jobs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scripted_backend.h"

namespace helvo::agent {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

TopWindow window(std::string cls, bool visible = true) {
    TopWindow w;
    w.class_name = std::move(cls);
    w.visible = visible;
    return w;
}

CompiledProfile profile_with(std::optional<std::string> pattern, std::vector<std::string> login = {},
                             std::optional<std::string> main_window = std::nullopt,
                             std::vector<std::string> ignored = {}) {
    AppProfile profile;
    profile.process_pattern = std::move(pattern);
    profile.login_window_classes = std::move(login);
    profile.main_window_class = std::move(main_window);
    profile.ignored_classes = std::move(ignored);
    auto compiled = compile_profile(std::move(profile));
    EXPECT_TRUE(compiled.has_value()) << compiled.error().message;
    return std::move(*compiled);
}

struct JobsFixture : ::testing::Test {
    std::shared_ptr<testing::Script> script = std::make_shared<testing::Script>();
    testing::ScriptedBackend backend{script};
    static constexpr uint32_t pid = 40;

    std::vector<std::string> calls() { return script->calls(); }
};

TEST_F(JobsFixture, GoneCheckComesFirstAndReplacesTheErrorOfAStepWhenTheProcessEnded) {
    const AgentError gone = AgentError::make(ErrorCode::TargetGone, target_gone_message);
    const AgentError read_failed = AgentError::make(ErrorCode::Backend, "Ağaç okunamadı.");

    // Ended before the job: nothing else runs.
    script->dead.insert(pid);
    EXPECT_EQ(tree_read_job(ForegroundScope{}, {}, pid)(backend).error(), gone);
    EXPECT_THAT(calls(), ElementsAre("process_alive"));

    // Ended during the read: the read's error becomes TARGET_GONE.
    script->dead.clear();
    script->failures.emplace("read_tree", read_failed);
    script->kills.emplace("read_tree", pid);
    EXPECT_EQ(tree_read_job(ForegroundScope{}, {}, pid)(backend).error(), gone);

    // Still running: the step's own error passes unchanged.
    script->dead.clear();
    script->kills.clear();
    EXPECT_EQ(tree_read_job(ForegroundScope{}, {}, pid)(backend).error(), read_failed);
    script->failures.emplace("read_focus_chain", read_failed);
    EXPECT_EQ(focus_chain_job(pid)(backend).error(), read_failed);
}

TEST_F(JobsFixture, ElevatedTargetIsRefusedForReadsButReportedByIntegrityLevel) {
    const AgentError elevated = AgentError::make(ErrorCode::ElevatedTarget, elevated_target_message);
    struct Case {
        TargetIntegrity target;
        IntegrityLevel own;
        bool refused;
    };
    const Case cases[] = {
        {{false, IntegrityLevel::high}, IntegrityLevel::medium, true},
        {{true, IntegrityLevel::unknown}, IntegrityLevel::high, true},
        {{false, IntegrityLevel::medium}, IntegrityLevel::medium, false},
        {{false, IntegrityLevel::unknown}, IntegrityLevel::medium, false},
        {{false, IntegrityLevel::low}, IntegrityLevel::unknown, true},
    };
    for (const Case& c : cases) {
        script->integrity[pid] = c.target;
        script->own = c.own;
        auto tree = tree_read_job(ForegroundScope{}, {}, pid)(backend);
        auto observe = observe_target_job(pid)(backend);
        if (c.refused) {
            EXPECT_EQ(tree.error(), elevated);
            EXPECT_EQ(observe.error(), elevated);
        } else {
            EXPECT_TRUE(tree.has_value());
            EXPECT_TRUE(observe.has_value());
        }
        auto levels = integrity_level_job(pid)(backend);
        ASSERT_TRUE(levels.has_value());
        EXPECT_EQ(*levels, (IntegrityLevels{c.target.token_access_denied, c.target.level, c.own}));
    }
}

TEST_F(JobsFixture, ListTargetsKeepsProcessesWithAVisibleUsableWindow) {
    script->processes = {{"HBYS.exe", 1}, {"hidden.exe", 2}, {"broken.exe", 3}, {"tray.exe", 4}, {"İLAÇ.EXE", 5}};
    script->windows[1] = {window("Main"), window("Main"), window("Tip", false), window("Popup")};
    script->windows[2] = {window("Main", false)};
    script->windows[4] = {window("TrayWnd")};
    script->windows[5] = {window("Ilac")};
    auto all = list_targets_job(profile_with(std::nullopt, {}, std::nullopt, {"TrayWnd"}), false)(backend);
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].dump(), R"({"name":"HBYS.exe","pid":1,"windowClasses":["Main","Popup"]})");
    EXPECT_EQ((*all)[1]["pid"], 5);

    // The pattern is tried on the name as it is, then on its Turkish fold.
    auto matched = list_targets_job(profile_with("ilaç\\.exe"), true)(backend);
    ASSERT_TRUE(matched.has_value());
    ASSERT_EQ(matched->size(), 1u);
    EXPECT_EQ((*matched)[0]["name"], "İLAÇ.EXE");

    // A window read that fails skips that process only; a failed process list is the job's error.
    script->failures.emplace("process_windows", AgentError::make(ErrorCode::Backend, "x"));
    EXPECT_TRUE(list_targets_job(profile_with(std::nullopt), false)(backend)->empty());
    script->failures.emplace("list_processes", AgentError::make(ErrorCode::Backend, "liste yok"));
    EXPECT_EQ(list_targets_job(profile_with(std::nullopt), false)(backend).error().message, "liste yok");
}

TEST_F(JobsFixture, SessionProbeVerdicts) {
    const auto run = [&] { return *session_probe_job(profile_with("hbys\\.exe", {"Login"}, "Main"))(backend); };
    script->processes = {{"other.exe", 9}};
    EXPECT_EQ(run().dump(), R"({"ok":false,"reason":"app-not-running"})");

    // Login window on the first candidate, the second elevated: elevated wins whatever the order.
    script->processes = {{"hbys.exe", 1}, {"HBYS.EXE", 2}};
    script->windows[1] = {window("Main"), window("Login")};
    script->windows[2] = {window("Main")};
    script->integrity[2] = {false, IntegrityLevel::high};
    EXPECT_EQ(run().dump(), R"({"ok":false,"reason":"elevated"})");

    // The second usable instead: it answers.
    script->integrity.erase(2);
    EXPECT_EQ(run().dump(), R"({"name":"HBYS.EXE","ok":true,"pid":2})");

    // Main window missing counts as not logged in.
    script->windows[2] = {window("Splash")};
    EXPECT_EQ(run().dump(), R"({"ok":false,"reason":"not-logged-in"})");

    // Every candidate unreadable.
    script->failures.emplace("process_integrity", AgentError::make(ErrorCode::Backend, "x"));
    EXPECT_EQ(run().dump(), R"({"ok":false,"reason":"app-not-running"})");
    EXPECT_THAT(calls(), Not(Contains("process_alive")));
}

TEST_F(JobsFixture, AttachForgetsReferencesFirstEvenWhenTheTargetEndsRightAfter) {
    script->processes = {{"hbys.exe", pid}};
    script->windows[pid] = {window("Main"), window("Hidden", false)};
    script->integrity[pid] = {false, IntegrityLevel::high};
    auto info = attach_job(profile_with(std::nullopt), pid)(backend);
    ASSERT_TRUE(info.has_value());
    // An elevated target is reported, not refused.
    EXPECT_EQ(*info, (AttachInfo{"hbys.exe", {"Main"}, false, IntegrityLevel::high, IntegrityLevel::medium}));
    EXPECT_THAT(calls(), ElementsAre("process_alive", "forget_refs", "list_processes", "process_integrity",
                                     "own_integrity", "process_windows"));

    script->log.clear();
    script->kills.emplace("forget_refs", pid);
    EXPECT_EQ(attach_job(profile_with(std::nullopt), pid)(backend).error().code, ErrorCode::TargetGone);
    EXPECT_THAT(calls(), Contains("forget_refs"));
}

TEST_F(JobsFixture, ProbeMessagesConsultsClipboardHistoryOnlyForACopy) {
    script->clipboard_history = true;
    auto text_only = probe_messages_job("f1", {ProbeMessage::wm_gettext}, pid)(backend);
    ASSERT_TRUE(text_only.has_value());
    EXPECT_THAT(calls(), Not(Contains("clipboard_history_enabled")));

    auto copy = probe_messages_job("f1", {ProbeMessage::wm_gettext, ProbeMessage::wm_copy}, pid)(backend);
    EXPECT_EQ(copy.error(), AgentError::make(ErrorCode::ClipboardHistoryOn, clipboard_history_on_message));

    // A vanished process wins over the refusal.
    script->kills.emplace("clipboard_history_enabled", pid);
    EXPECT_EQ(probe_messages_job("f1", {ProbeMessage::wm_copy}, pid)(backend).error().code, ErrorCode::TargetGone);
}

TEST_F(JobsFixture, WatchTargetOnlyAsksWhetherTheProcessRuns) {
    EXPECT_TRUE(*watch_target_job(pid)(backend));
    script->dead.insert(pid);
    EXPECT_FALSE(*watch_target_job(pid)(backend));
    EXPECT_THAT(calls(), ElementsAre("process_alive", "process_alive"));
}

TEST(WorkerJobHelpers, UsableWindowClassesAndTextInList) {
    const std::vector<TopWindow> windows = {window("A"), window("B", false), window("C"), window("A"), window("D")};
    EXPECT_THAT(usable_window_classes(windows, {"D"}), ElementsAre("A", "C"));
    EXPECT_TRUE(text_in_list({"Main"}, "Main"));
    EXPECT_FALSE(text_in_list({"Main"}, "main"));
}

}  // namespace
}  // namespace helvo::agent
