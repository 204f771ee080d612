// The drive's session check, its where state and the careful target resolution, on a scripted backend and a clock
// the test moves: grace times, poll passes, retries and stops are checked in virtual time, without sleeping.

#include "drive/where.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "drive/target.h"
#include "log_capture.h"
#include "drive_run.h"
#include "scripted_backend.h"

namespace helvo::agent::where_tests {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::HasSubstr;

constexpr uint32_t pid = 900;

TopWindow top(std::string class_name, WindowKind kind, std::optional<PixelRect> bounds, bool visible = true) {
    return TopWindow{std::move(class_name), bounds, visible, kind};
}
const PixelRect big{0, 0, 1280, 1024};
const PixelRect small{400, 300, 300, 200};

UiNode ui(std::string control_type, std::string class_name, std::string name = {}, std::vector<UiNode> children = {}) {
    UiNode node;
    node.props.control_type = std::move(control_type);
    node.props.class_name = std::move(class_name);
    node.props.name = std::move(name);
    node.props.visible = true;
    node.props.enabled = true;
    node.props.child_count = children.size();
    node.children = std::move(children);
    return node;
}

TreeRead tree(UiNode root, bool truncated = false) {
    TreeRead read;
    read.root = std::move(root);
    read.window_bounds = big;
    read.truncated = truncated;
    return read;
}

// A step on the scripted backend and the virtual clock (drive_run.h).
struct DriveFixture : ::testing::Test, drive_testing::ScriptedRun {
    DriveFixture() : ScriptedRun(pid) {}

    void set_profile(std::optional<std::string> main, std::vector<std::string> login = {}) {
        run.env.target.profile.main_window_class = std::move(main);
        run.env.target.profile.login_window_classes = std::move(login);
    }
};

using CheckSession = DriveFixture;

TEST_F(CheckSession, GoneLoginAndBackendErrors) {
    set_profile("TAnaForm", {"TGirisForm"});
    set_windows({top("TGirisForm", WindowKind::dialog, small), top("TAnaForm", WindowKind::window, big)});
    EXPECT_EQ(check_session(run).error(), (DriveFailure{DriveCode::SESSION_LOST, {{"why", "login-window"}}}));

    // A hidden login window does not count.
    set_windows({top("TGirisForm", WindowKind::dialog, small, false), top("TAnaForm", WindowKind::window, big)});
    ASSERT_TRUE(check_session(run).has_value());
    EXPECT_EQ(check_session(run)->size(), 2u);

    script->failures.emplace("process_windows", AgentError::make(ErrorCode::Internal, "x"));
    EXPECT_EQ(check_session(run).error(), (DriveFailure{DriveCode::ACTION_FAILED, {{"code", "INTERNAL"}}}));

    script->dead.insert(pid);
    EXPECT_EQ(check_session(run).error(), (DriveFailure{DriveCode::TARGET_GONE, json::object()}));
    EXPECT_EQ(elapsed(), 0s);
}

TEST_F(CheckSession, WithoutAMainWindowClassNothingIsMissing) {
    set_windows({});
    EXPECT_TRUE(check_session(run).has_value());
    EXPECT_TRUE(slices.empty());
}

TEST_F(CheckSession, MainWindowBackWithinTheGraceTime) {
    testing::LogCapture log;
    set_profile("TAnaForm");
    set_windows({top("TAnaForm", WindowKind::window, big, false)});
    on_sleep = [&](SteadyClock::duration since) {
        if (since >= 300ms) set_windows({top("TAnaForm", WindowKind::window, big)});
    };
    ASSERT_TRUE(check_session(run).has_value());
    EXPECT_EQ(elapsed(), 300ms);
    EXPECT_EQ(calls_of("process_windows"), 4u);  // three passes without it, one with it
    const std::string text = log.text();
    EXPECT_THAT(text, HasSubstr("sürücü: ana pencere bir an görünmezdi, geri geldi (oturum düşmedi)"));
    EXPECT_EQ(text.find("görünmezdi"), text.rfind("görünmezdi"));
}

TEST_F(CheckSession, GraceTimeIsOneToTwoSeconds) {
    set_profile("TAnaForm");
    set_windows({top("TBaskaForm", WindowKind::window, big)});
    struct Case {
        SteadyClock::duration deadline_in;
        SteadyClock::duration fails_after;
    };
    for (const Case& c : {Case{10s, 2s}, Case{1500ms, 1500ms}, Case{500ms, 1s}, Case{-1s, 1s}}) {
        at = start;
        run.deadline = start + c.deadline_in;
        EXPECT_EQ(check_session(run).error(),
                  (DriveFailure{DriveCode::SESSION_LOST, {{"why", "main-window-missing"}}}));
        EXPECT_EQ(elapsed(), c.fails_after)
            << std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline_in).count();
    }
}

TEST_F(CheckSession, StopDuringTheGraceWait) {
    set_profile("TAnaForm");
    set_windows({});
    on_sleep = [&](SteadyClock::duration since) {
        if (since >= 150ms) run.env.drive->stopped = true;
    };
    EXPECT_EQ(check_session(run).error(), (DriveFailure{DriveCode::STOPPED, json::object()}));
    EXPECT_EQ(elapsed(), 160ms);
}

using WaitOrStop = DriveFixture;

TEST_F(WaitOrStop, FullWaitInSlicesOfAtMostTwentyMs) {
    ASSERT_TRUE(wait_or_stop(run, 105).has_value());
    EXPECT_EQ(elapsed(), 105ms);
    for (auto slice : slices) EXPECT_LE(slice, 20ms);
}

TEST_F(WaitOrStop, EachFlagStopsWithinOneSlice) {
    const std::vector<std::function<void()>> raisers = {
        [&] { *run.env.user_input = true; },
        [&] { run.env.drive->stopped = true; },
        [&] { *run.env.cancelled = true; },
    };
    for (std::size_t i = 0; i < raisers.size(); ++i) {
        at = start;
        *run.env.user_input = false;
        run.env.drive->stopped = false;
        *run.env.cancelled = false;
        on_sleep = [&](SteadyClock::duration since) {
            if (since >= 30ms) raisers[i]();
        };
        EXPECT_EQ(wait_or_stop(run, 100).error(), (DriveFailure{DriveCode::STOPPED, json::object()})) << i;
        EXPECT_LE(elapsed(), 40ms) << i;
    }
}

TEST_F(WaitOrStop, StoppedBeforeTheFirstPassDoesNotSleep) {
    run.env.drive->stopped = true;
    EXPECT_EQ(wait_or_stop(run, 100).error().code, DriveCode::STOPPED);
    EXPECT_TRUE(slices.empty());
    // The real-clock form sees the same flag.
    EXPECT_EQ(wait_or_stop(run.env, 100).error().code, DriveCode::STOPPED);
}

// On the real clock a wait sleeps until its end: what ends it early is the wake of whoever raised a flag (the stdin
// reader, the hotkey or drive.stop raising the stop; the job runner cancelling a job on its time-out; the user
// taking over), and a queued event when the pause watches a channel. The waits here are an hour long, so only the
// wake can end them.
TEST(WaitOrStopOnTheRealClock, EachRaisedFlagWakesAnHourLongWait) {
    const std::vector<std::pair<const char*, std::function<void(DriveEnv&)>>> raisers = {
        {"stop", [](DriveEnv& env) { env.drive->raise_stop(); }},
        {"cancelled",
         [](DriveEnv& env) {
             env.cancelled->store(true);
             env.drive->wake();
         }},
        {"user input",
         [](DriveEnv& env) {
             env.user_input->store(true);
             env.drive->wake();
         }},
    };
    for (const auto& [name, raise] : raisers) {
        DriveEnv env;
        env.drive = std::make_shared<DriveControl>();
        std::jthread raiser([&, &raise = raise] {
            std::this_thread::sleep_for(5ms);
            raise(env);
        });
        EXPECT_EQ(wait_or_stop(env, 3600 * 1000).error(), (DriveFailure{DriveCode::STOPPED, json::object()})) << name;
    }

    DriveEnv env;
    env.drive = std::make_shared<DriveControl>();
    auto [sender, receiver] = make_channel<int>();
    const Sender<int> waking = sender.then_call([drive = env.drive] { drive->wake(); });
    std::jthread producer([&] {
        std::this_thread::sleep_for(5ms);
        waking.send(1);
    });
    pause_until(env, SteadyClock::now() + std::chrono::hours(1), [&] { return receiver.has_queued(); });
    EXPECT_EQ(receiver.try_recv(), std::optional<int>(1));
}

TEST(DriveCodeFromAgentError, Table) {
    auto script = std::make_shared<testing::Script>();
    testing::ScriptedBackend backend{script};
    struct Case {
        ErrorCode error;
        bool alive;
        DriveCode expected;
        const char* wire;
    };
    const Case cases[] = {
        {ErrorCode::TargetGone, true, DriveCode::TARGET_GONE, "TARGET_GONE"},
        {ErrorCode::UnknownRef, true, DriveCode::UNEXPECTED_STATE, "UNKNOWN_REF"},
        {ErrorCode::ElementGone, true, DriveCode::UNEXPECTED_STATE, "ELEMENT_GONE"},
        {ErrorCode::Timeout, false, DriveCode::TIMEOUT, "TIMEOUT"},
        {ErrorCode::ClipboardBusy, true, DriveCode::CLIPBOARD_BUSY, "CLIPBOARD_BUSY"},
        {ErrorCode::Internal, true, DriveCode::ACTION_FAILED, "INTERNAL"},
        {ErrorCode::Internal, false, DriveCode::TARGET_GONE, "INTERNAL"},
        {ErrorCode::Backend, true, DriveCode::ACTION_FAILED, "BACKEND_ERROR"},
    };
    for (const Case& c : cases) {
        script->dead.clear();
        if (!c.alive) script->dead.insert(pid);
        EXPECT_EQ(drive_code_from_agent_error(c.error, backend, pid), (DriveFailure{c.expected, {{"code", c.wire}}}))
            << c.wire;
    }
}

TEST(WindowFilters, RelevantWindowsAndTheFrontBox) {
    AppProfile rules;
    rules.ignored_classes = {"TReklam"};
    rules.screen.ignored_classes = {"TIpucu"};
    const CompiledProfile profile{rules, {}, {}, {}};
    const std::vector<TopWindow> windows = {
        top("#32768", WindowKind::menu, small),          top("TArac", WindowKind::tool, small),
        top("TGizli", WindowKind::dialog, small, false), top("TReklam", WindowKind::dialog, small),
        top("TIpucu", WindowKind::owned, small),         top("#32770", WindowKind::dialog, small),
        top("TAnaForm", WindowKind::window, big),        top("TYan", WindowKind::owned, std::nullopt),
    };
    const auto relevant = relevant_windows(windows, profile);
    ASSERT_EQ(relevant.size(), 3u);
    EXPECT_EQ(relevant[0].index, 5u);
    EXPECT_EQ(relevant[1].index, 6u);
    EXPECT_EQ(relevant[2].index, 7u);
    EXPECT_EQ(largest_window_area(relevant), int64_t{1280} * 1024);
    EXPECT_EQ(largest_window_area({RelevantWindow{0, top("X", WindowKind::dialog, PixelRect{0, 0, 0, 10})}}),
              std::nullopt);

    const auto box = front_box(windows, profile);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->index, 5u);
    EXPECT_EQ(box->window.class_name, "#32770");
    EXPECT_FALSE(front_box({windows.begin() + 6, windows.end()}, profile).has_value());
    EXPECT_FALSE(front_box({}, profile).has_value());
}

using ReadWhereState = DriveFixture;

TEST_F(ReadWhereState, BoxesInFrontOnlyAndUnsupportedQuestionsLeftOut) {
    set_windows({top("#32770", WindowKind::dialog, small), top("TSoru", WindowKind::owned, small),
                 top("TAnaForm", WindowKind::window, big), top("TArka", WindowKind::dialog, small)});
    script->trees[0] = tree(ui("Window", "#32770", "Bilgi", {ui("Button", "Button", "Tamam")}));
    script->trees[1] =
        tree(ui("Window", "TSoru", "Soru", {ui("Button", "B", "Evet"), ui("Button", "B", "Hayır")}), true);
    auto state = read_where_state(backend, pid, run.env.target);
    ASSERT_TRUE(state.has_value()) << state.error().message;
    EXPECT_EQ(script->tree_reads, (std::vector<uint64_t>{0, 1}));  // the main window and the box behind it: never
    for (const TreeLimits& limits : script->tree_limits) EXPECT_EQ(limits, (TreeLimits{80, 6, true, true}));
    json value = where_state_to_json(*state);
    value["elapsedMs"] = 0;
    // The cut read of the question keeps its verdict but not its buttons.
    EXPECT_EQ(value, json::parse(R"({"boxes":[{"buttons":["Tamam"],"className":"#32770","kind":"bilgi"},
        {"className":"TSoru","kind":"soru"}],"elapsedMs":0,"focus":null,"foreground":false,"mdiChild":null,
        "mdiChildren":[],"window":"TAnaForm"})"));
    EXPECT_EQ(calls_of("mdi_child_classes"), 1u);
}

// Box labels are read as every drive read is: inside a readNames form's container a date is not masked as a
// date (its digits still are, as any long digit run).
TEST_F(ReadWhereState, BoxLabelsAsTheDriveReadsThem) {
    set_windows({top("TRandevuKutu", WindowKind::dialog, small), top("TAnaForm", WindowKind::window, big)});
    script->trees[0] = tree(ui("Window", "TRandevuKutu", "Randevu",
                               {ui("Pane", "TTarihPanel", "", {ui("Button", "B", "Randevu 12.03.2024 [Evet]")}),
                                ui("Button", "B", "Hayır 12.03.2024")}));
    run.env.target.profile.read_names = {ReadName{"TRandevuKutu", "TTarihPanel", true}};
    auto state = read_where_state(backend, pid, run.env.target);
    ASSERT_TRUE(state.has_value()) << state.error().message;
    ASSERT_EQ(state->boxes.size(), 1u);
    EXPECT_EQ(state->boxes[0].buttons, (std::vector<std::string>{"Randevu [sayı:8] [Evet]", "Hayır [tarih]"}));
}

TEST_F(ReadWhereState, AnsweredQuestionsAndOnlyABox) {
    set_windows({top("TAnaForm", WindowKind::window, big)});
    script->mdi_children = std::vector<std::string>{"THastaForm", "TRaporForm"};
    script->foreground = true;
    script->focus = FocusSummary{"TEdit", "Edit"};
    auto state = read_where_state(backend, pid, run.env.target);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->mdi_child, "THastaForm");
    EXPECT_EQ(where_state_json_or_null(*state)["focus"], json::parse(R"({"className":"TEdit","controlType":"Edit"})"));
    EXPECT_TRUE(state->foreground);

    // A dialog without bounds is a box even alone; then there is no main window.
    set_windows({top("#32770", WindowKind::dialog, std::nullopt)});
    script->trees[0] = tree(ui("Window", "#32770", "", {ui("Button", "Button", "Tamam")}));
    state = read_where_state(backend, pid, run.env.target);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->window, std::nullopt);
    EXPECT_TRUE(state->mdi_children.empty());
    ASSERT_EQ(state->boxes.size(), 1u);
}

TEST_F(ReadWhereState, ErrorsOtherThanUnsupportedAndAChangedArrangement) {
    set_windows({top("#32770", WindowKind::dialog, small), top("TAnaForm", WindowKind::window, big)});
    script->trees[0] = tree(ui("Window", "TAnaForm"));
    EXPECT_EQ(read_where_state(backend, pid, run.env.target).error(),
              AgentError::make(ErrorCode::Backend, "Pencere dizilişi okuma sırasında değişti."));

    script->trees[0] = tree(ui("Window", "#32770"));
    for (const char* op : {"foreground_in_target", "focused_element_summary", "mdi_child_classes", "read_tree"}) {
        script->failures.clear();
        script->failures.emplace(op, AgentError::make(ErrorCode::AccessDenied, op));
        EXPECT_EQ(read_where_state(backend, pid, run.env.target).error().message, op);
    }
}

using ResolveTarget = DriveFixture;

Evidence button_evidence(std::optional<std::string> name) {
    Evidence evidence;
    evidence.class_name = "TButton";
    evidence.control_type = "Button";
    evidence.name = std::move(name);
    return evidence;
}

TEST_F(ResolveTarget, ReadErrorsWhileTheProcessRunsAreTriedFiveTimes) {
    testing::LogCapture log;
    set_windows({top("TAnaForm", WindowKind::window, big)});
    script->failures.emplace("read_tree", AgentError::make(ErrorCode::Backend, "okunamadı"));
    EXPECT_EQ(resolve_target(run, button_evidence("Kaydet")).error(),
              (DriveFailure{DriveCode::ACTION_FAILED, {{"code", "BACKEND_ERROR"}}}));
    EXPECT_EQ(calls_of("read_tree"), 5u);
    EXPECT_EQ(elapsed(), 400ms);
    const std::string text = log.text();
    for (int i = 1; i <= 4; ++i) {
        EXPECT_THAT(text,
                    HasSubstr("sürücü: hedef ağacı okunamadı (" + std::to_string(i) + ". deneme), yeniden okunuyor"));
    }
    EXPECT_THAT(text, ::testing::Not(HasSubstr("(5. deneme)")));
}

TEST_F(ResolveTarget, OtherFailuresAndStopsAreNotRetried) {
    set_windows({top("TAnaForm", WindowKind::window, big)});
    script->failures.emplace("read_tree", AgentError::make(ErrorCode::Timeout, "yavaş"));
    EXPECT_EQ(resolve_target(run, button_evidence("Kaydet")).error(),
              (DriveFailure{DriveCode::TIMEOUT, {{"code", "TIMEOUT"}}}));
    EXPECT_EQ(calls_of("read_tree"), 1u);

    script->failures.clear();
    script->failures.emplace("read_tree", AgentError::make(ErrorCode::Backend, "okunamadı"));
    on_sleep = [&](SteadyClock::duration) { *run.env.user_input = true; };
    EXPECT_EQ(resolve_target(run, button_evidence("Kaydet")).error(),
              (DriveFailure{DriveCode::STOPPED, json::object()}));
    EXPECT_EQ(calls_of("read_tree"), 2u);
    EXPECT_EQ(elapsed(), 20ms);
}

TEST_F(ResolveTarget, MainWindowChoiceAndTheTreeRead) {
    // Only a box: no window to search.
    set_windows({top("#32770", WindowKind::dialog, std::nullopt)});
    EXPECT_EQ(resolve_target(run, button_evidence("Kaydet")).error(),
              (DriveFailure{DriveCode::UNEXPECTED_STATE, {{"why", "no-window"}}}));

    set_windows({top("#32770", WindowKind::dialog, small), top("TAnaForm", WindowKind::window, big)});
    script->trees[1] = tree(ui("Window", "TBaska"));
    EXPECT_EQ(resolve_target(run, button_evidence("Kaydet")).error(),
              (DriveFailure{DriveCode::UNEXPECTED_STATE, {{"why", "windows-changed"}}}));
    EXPECT_EQ(script->tree_reads.back(), 1u);
    EXPECT_EQ(script->tree_limits.back(), evidence_read_options(button_evidence("Kaydet")));
}

TEST_F(ResolveTarget, FoundAmbiguousNotFoundAndTheNamelessOffsetClick) {
    set_windows({top("TAnaForm", WindowKind::window, big)});
    script->trees[0] =
        tree(ui("Window", "TAnaForm", "Ana",
                {ui("Pane", "TPanel", "", {ui("Button", "TButton", "Tamam"), ui("Button", "TButton", "Tamam")}),
                 ui("Button", "TButton", "Kaydet")}));

    auto found = resolve_target(run, button_evidence("KAYDET"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->element.name, "Kaydet");
    EXPECT_EQ(found->root.info.class_name, "TAnaForm");

    EXPECT_EQ(resolve_target(run, button_evidence("Tamam")).error(),
              (DriveFailure{DriveCode::AMBIGUOUS, {{"candidates", 2}, {"considered", 3}}}));
    EXPECT_EQ(resolve_target(run, button_evidence("Sil")).error(),
              (DriveFailure{DriveCode::NOT_FOUND, {{"candidates", 0}, {"considered", 3}}}));

    auto once = resolve_evidence_once(run, button_evidence("Tamam"));
    ASSERT_TRUE(once.has_value());
    EXPECT_EQ(once->status, ResolutionStatus::ambiguous);

    run.nameless_offset_click = true;
    EXPECT_EQ(resolve_target(run, button_evidence("Kaydet")).error(),
              (DriveFailure{DriveCode::NOT_FOUND, {{"considered", 3}, {"why", "path"}}}));
    Evidence anchored = button_evidence("Kaydet");
    anchored.path = std::vector<EvidenceStep>{};
    EXPECT_EQ(resolve_target(run, anchored).error().detail["why"], "path");  // a path of another length
    anchored.path = std::vector<EvidenceStep>{EvidenceStep{"TAnaForm", "Window", std::nullopt}};
    EXPECT_TRUE(resolve_target(run, anchored).has_value());
    EXPECT_EQ(elapsed(), 0s);
}

}  // namespace helvo::agent::where_tests
