// The pieces every read channel shares, on the fake desktop in process with a virtual clock that moves only when
// the channel waits: the clipboard lock, the wait for a clipboard change, what happens to the saved clipboard after
// a failure, the value read, the read after a copy and the wait for a popup menu.

#include "drive/channel.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/clipboard_lock.h"
#include "backend/fake/fake_backend.h"
#include "backend/fake/fixture_reader.h"
#include "drive_run.h"
#include "requests/worker_jobs.h"

namespace helvo::agent {
namespace channel_test {

using namespace std::chrono_literals;
using fake::FakeWorld;
using fake::FixtureClipboard;
using nlohmann::json;

constexpr uint32_t pid = 1;

// A main window with elements for each way of reading a value, and a popup menu window that starts hidden. The
// user's clipboard belongs to another process (7).
const std::string channel_desktop = R"({
  "processes": [{"pid": 1, "name": "his.exe", "windows": [
    {"controlType": "Window", "className": "Main", "tag": "main", "bounds": [0, 0, 400, 300], "children": [
      {"controlType": "Edit", "className": "Edit", "tag": "valued", "patterns": ["Value"], "value": "Ayşe"},
      {"controlType": "Edit", "className": "Edit", "tag": "empty", "patterns": ["Value"], "value": ""},
      {"controlType": "Edit", "className": "Edit", "tag": "texted", "hasHwnd": true,
       "messages": {"WM_GETTEXT": "Mehmet", "WM_COPY": "a\tb\r\nc\td\te\r\n"}},
      {"controlType": "Text", "className": "Label", "tag": "plain"},
      {"controlType": "DataGrid", "className": "Grid", "tag": "grid", "hasHwnd": true, "bounds": [0, 100, 400, 100],
       "messages": {"WM_COPY": "x\ty"}}]},
    {"controlType": "Menu", "className": "#32768", "tag": "menu", "visible": false}]}],
  "clipboard": {"ownerPid": 7, "text": "kullanıcının", "formats": ["CF_UNICODETEXT"], "sequence": 41}
})";

std::shared_ptr<fake::SharedFakeWorld> load(const std::string& text) {
    auto fixture = fake::read_fixture_text(text);
    EXPECT_TRUE(fixture.has_value()) << (fixture ? "" : fixture.error());
    return fake::make_shared_fake_world(fixture.value_or(fake::Fixture{}));
}

struct Channels : ::testing::Test, drive_testing::VirtualClock {
    std::shared_ptr<fake::SharedFakeWorld> world = load(channel_desktop);
    fake::FakeBackend backend{world};
    StepRun run = step_run(backend, pid);

    ElementInfo element(const std::string& tag) {
        fake::NodeIndex index = 0;
        {
            std::lock_guard lock(world->mutex);
            index = fake::find_node_by_tag(world->world.nodes, tag).value();
        }
        ElementInfo info;
        info.ref = backend.refs().issue(index, SteadyClock::now());
        return info;
    }
    void change(const std::function<void(FakeWorld&)>& edit) {
        std::lock_guard lock(world->mutex);
        edit(world->world);
    }
    std::optional<FixtureClipboard> clipboard() {
        std::lock_guard lock(world->mutex);
        return world->world.clipboard;
    }
    void set_clipboard(uint32_t owner, std::string text, uint32_t sequence) {
        change([&](FakeWorld& w) {
            w.clipboard = FixtureClipboard{owner, std::move(text), {"CF_UNICODETEXT"}, sequence};
        });
    }
    SteadyClock::duration elapsed() const { return at - start; }
};

// Holds the clipboard lock on a thread of its own (the lock is a plain mutex: its owner may not try it again)
// until told to let go.
class OtherClipboardUser {
public:
    OtherClipboardUser() {
        thread_ = std::thread([this] {
            std::unique_lock hold(clipboard_lock());
            std::unique_lock lock(mutex_);
            held_ = true;
            cv_.notify_all();
            cv_.wait(lock, [this] { return release_; });
        });
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return held_; });
    }
    ~OtherClipboardUser() { let_go(); }
    void let_go() {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool held_ = false;
    bool release_ = false;
    std::thread thread_;
};

TEST_F(Channels, TheClipboardLockIsAwaitedForThreeSeconds) {
    {
        OtherClipboardUser other;
        auto busy = acquire_clipboard_lock(run);
        EXPECT_EQ(busy.error(), (DriveFailure{DriveCode::CLIPBOARD_BUSY, json::object()}));
        EXPECT_EQ(elapsed(), 3000ms);
    }
    {
        // Let go after a second: taken at the next 25 ms try.
        OtherClipboardUser other;
        at = start;
        on_sleep = [&](SteadyClock::duration since) {
            if (since >= 1010ms) other.let_go();
        };
        auto hold = acquire_clipboard_lock(run);
        ASSERT_TRUE(hold.has_value());
        EXPECT_TRUE(hold->owns_lock());
        EXPECT_EQ(elapsed(), 1025ms);
    }
    {
        OtherClipboardUser other;
        at = start;
        on_sleep = [&](SteadyClock::duration since) {
            if (since >= 400ms) run.env.user_input->store(true);
        };
        EXPECT_EQ(acquire_clipboard_lock(run).error().code, DriveCode::STOPPED);
        EXPECT_EQ(elapsed(), 400ms);
    }
}

TEST_F(Channels, AClipboardChangeIsSeenAtTheNextRead) {
    EXPECT_EQ(wait_clipboard_change(run, 40, 1000), true);  // already different: no wait
    EXPECT_EQ(elapsed(), 0ms);

    on_sleep = [&](SteadyClock::duration since) {
        if (since == 120ms) set_clipboard(pid, "kopya", 42);
    };
    EXPECT_EQ(wait_clipboard_change(run, 41, 1000), true);
    EXPECT_EQ(elapsed(), 150ms);  // read at 150, the first 50 ms read after the change

    at = start;
    set_clipboard(7, "kullanıcının", 41);
    on_sleep = [&](SteadyClock::duration since) {
        if (since == 1040ms) set_clipboard(pid, "geç", 42);
    };
    EXPECT_EQ(wait_clipboard_change(run, 41, 1000), false);
    EXPECT_EQ(elapsed(), 1000ms);

    at = start;
    set_clipboard(7, "kullanıcının", 41);
    run.env.drive->stopped = true;
    EXPECT_EQ(wait_clipboard_change(run, 41, 1000).error().code, DriveCode::STOPPED);
}

TEST_F(Channels, AfterAFailureTheSavedClipboardIsBackOnlyWhenTheTargetChangedIt) {
    const FixtureClipboard user{7, "kullanıcının", {"CF_UNICODETEXT"}, 41};
    struct Case {
        std::string name;
        std::function<void()> meanwhile;
        std::optional<FixtureClipboard> after;
    };
    const std::vector<Case> cases = {
        {"untouched: the copy is dropped", [] {}, user},
        {"the target wrote: the user's content is back", [&] { set_clipboard(pid, "kopya", 42); },
         FixtureClipboard{7, "kullanıcının", {"CF_UNICODETEXT"}, 43}},
        {"another application wrote: its content stays", [&] { set_clipboard(9, "başka", 42); },
         FixtureClipboard{9, "başka", {"CF_UNICODETEXT"}, 42}},
    };
    for (const Case& c : cases) {
        set_clipboard(7, "kullanıcının", 41);
        ASSERT_EQ(backend.backup_clipboard(), 41u);
        c.meanwhile();
        settle_failed_clipboard(run, 41);
        EXPECT_EQ(clipboard(), c.after) << c.name;
        // Exactly one restore or discard: nothing is held any more.
        EXPECT_EQ(backend.restore_clipboard(0, pid).error().code, ErrorCode::Internal) << c.name;
    }
}

TEST_F(Channels, ValueOfTriesThePatternThenTheWindowText) {
    struct Case {
        std::string tag;
        StepOutcome expected;
    };
    const std::vector<Case> cases = {
        {"valued", json{{"channel", "valueOf"},
                        {"rung", 1},
                        {"method", "uia.value"},
                        {"shape", {{"length", 4}}},
                        {"data", {{"value", "Ayşe"}}}}},
        {"empty", json{{"channel", "valueOf"},
                       {"rung", 1},
                       {"method", "uia.value"},
                       {"shape", {{"length", 0}}},
                       {"data", {{"value", ""}}}}},
        {"texted", json{{"channel", "valueOf"},
                        {"rung", 2},
                        {"method", "message.gettext"},
                        {"shape", {{"length", 6}}},
                        {"data", {{"value", "Mehmet"}}}}},
        {"plain", drive_failure(DriveCode::NO_DATA, {{"why", "no-value-path"}})},
    };
    for (const Case& c : cases) EXPECT_EQ(read_value_of(run, element(c.tag)), c.expected) << c.tag;

    ElementInfo unknown;
    unknown.ref = "f999";
    EXPECT_EQ(read_value_of(run, unknown), drive_failure(DriveCode::UNEXPECTED_STATE, {{"code", "UNKNOWN_REF"}}));
    // Never the clipboard.
    EXPECT_EQ(clipboard(), (FixtureClipboard{7, "kullanıcının", {"CF_UNICODETEXT"}, 41}));

    run.env.drive->stopped = true;
    EXPECT_EQ(read_value_of(run, element("valued")), drive_failure(DriveCode::STOPPED));
}

TEST_F(Channels, TheTextAfterACopyIsReadMeasuredAndTheUserClipboardPutBack) {
    ASSERT_EQ(backend.backup_clipboard(), 41u);
    ASSERT_TRUE(backend.send_copy_message(pid, element("texted").ref).has_value());
    auto copied = finish_clipboard_copy(run, json{{"channel", "clipboardTable"}});
    EXPECT_EQ(copied, (StepOutcome{json{{"channel", "clipboardTable"},
                                        {"shape", {{"length", 12}, {"rows", 2}, {"columns", 3}}},
                                        {"restored", true},
                                        {"data", {{"text", "a\tb\r\nc\td\te\r\n"}}}}}));
    EXPECT_EQ(clipboard(), (FixtureClipboard{7, "kullanıcının", {"CF_UNICODETEXT"}, 43}));

    // Another application's content: never read, never overwritten.
    ASSERT_EQ(backend.backup_clipboard(), 43u);
    set_clipboard(9, "başka", 44);
    EXPECT_EQ(finish_clipboard_copy(run, json::object()), drive_failure(DriveCode::CLIPBOARD_CHANGED));
    settle_failed_clipboard(run, 43);
    EXPECT_EQ(clipboard(), (FixtureClipboard{9, "başka", {"CF_UNICODETEXT"}, 44}));

    // The target put something on the clipboard that is not text.
    ASSERT_EQ(backend.backup_clipboard(), 44u);
    change([](FakeWorld& w) { w.clipboard = FixtureClipboard{pid, std::nullopt, {"CF_BITMAP"}, 45}; });
    EXPECT_EQ(finish_clipboard_copy(run, json::object()), drive_failure(DriveCode::NO_DATA, {{"why", "no-text"}}));
}

TEST_F(Channels, APopupMenuIsAwaitedOpenOrClosed) {
    const auto show_menu = [&](bool visible) {
        change(
            [&](FakeWorld& w) { w.nodes[fake::find_node_by_tag(w.nodes, "menu").value()].element.visible = visible; });
    };
    on_sleep = [&](SteadyClock::duration since) {
        if (since == 200ms) show_menu(true);
    };
    EXPECT_EQ(wait_popup_menu(run, true), true);
    EXPECT_EQ(elapsed(), 200ms);
    EXPECT_EQ(wait_popup_menu(run, false), false);  // stays open
    EXPECT_EQ(elapsed(), 1700ms);

    on_sleep = [](SteadyClock::duration) {};
    show_menu(false);
    at = start;
    EXPECT_EQ(wait_popup_menu(run, true), false);
    EXPECT_EQ(elapsed(), 1500ms);
    EXPECT_EQ(wait_popup_menu(run, false), true);

    change([](FakeWorld& w) { fake::find_process(w, pid)->alive = false; });
    EXPECT_EQ(wait_popup_menu(run, true).error().code, DriveCode::TARGET_GONE);
}

// ---- the job ----

ChannelRequest grid_table() {
    ChannelRequest request;
    request.channel.value = Channel::ClipboardTable{Evidence{"Grid", "DataGrid"}, std::nullopt};
    request.allow_clipboard = true;
    return request;
}

TEST_F(Channels, WhileAnotherUserHoldsTheClipboardNothingIsSaved) {
    {
        OtherClipboardUser other;
        EXPECT_EQ(read_clipboard_table(run, grid_table(), Evidence{"Grid", "DataGrid"}, std::nullopt),
                  drive_failure(DriveCode::CLIPBOARD_BUSY));
        EXPECT_GE(elapsed(), 3000ms);
        EXPECT_EQ(backend.restore_clipboard(0, pid).error().code, ErrorCode::Internal);  // no backup held
    }
    auto copied = read_clipboard_table(run, grid_table(), Evidence{"Grid", "DataGrid"}, std::nullopt);
    ASSERT_TRUE(copied.has_value()) << copied.error().detail.dump();
    EXPECT_EQ((*copied)["rung"], 2);
    EXPECT_EQ((*copied)["data"], (json{{"text", "x\ty"}}));
    EXPECT_EQ((*copied)["restored"], true);
    EXPECT_EQ(clipboard(), (FixtureClipboard{7, "kullanıcının", {"CF_UNICODETEXT"}, 43}));
}

struct ChannelJob : Channels {
    DriveEnv job_env() {
        DriveEnv env;
        env.pid = pid;
        env.drive = std::make_shared<DriveControl>();
        return env;
    }
};

TEST_F(ChannelJob, EndsBeforeAnyPhaseWhenStoppedGoneOrAnExport) {
    DriveEnv stopped = job_env();
    stopped.drive->stopped = true;
    auto report = read_channel_job(std::move(stopped), grid_table(), backend);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ((*report)["reason"], "STOPPED");
    EXPECT_FALSE(report->contains("where"));
    EXPECT_EQ(clipboard(), (FixtureClipboard{7, "kullanıcının", {"CF_UNICODETEXT"}, 41}));

    ChannelRequest export_file;
    export_file.channel.value = Channel::ExportFile{"/tmp", {}, std::nullopt};
    report = read_channel_job(job_env(), export_file, backend);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ((*report)["detail"], (json{{"why", "wrong-thread"}}));

    change([](FakeWorld& w) { fake::find_process(w, pid)->alive = false; });
    report = read_channel_job(job_env(), grid_table(), backend);
    EXPECT_EQ(report.error(), AgentError::make(ErrorCode::TargetGone, target_gone_message));
}

TEST_F(ChannelJob, AFailedFastChannelReportsWhereTheTargetStandsNow) {
    ChannelRequest request;
    request.mode = DriveMode::fast;
    Evidence stale{"Edit", "Edit"};
    stale.ref = "f999";
    request.channel.value = Channel::ValueOf{stale};
    auto report = read_channel_job(job_env(), request, backend);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ((*report)["ok"], false);
    EXPECT_EQ((*report)["where"]["window"], "Main");
    EXPECT_EQ((*report)["detail"]["where"], (*report)["where"]);
}

}  // namespace channel_test
}  // namespace helvo::agent
