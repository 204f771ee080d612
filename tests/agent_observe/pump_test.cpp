// The observation pump on a scripted inbox with its own clock (no waiting: the clock jumps to the next message or
// deadline), over the fake desktop of observe_session.json through a real worker: the settle timer (a quiet moment,
// the 5-second limit under a steady stream, marks that never touch it), event processing by kind, a record sink
// that fails, the end on the target's exit and on a panic. Then click and focus enrichment: which chain fits the
// event's window, the statuses and the click position.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../agent_core/test_sinks.h"
#include "backend/fake/fake_backend.h"
#include "backend/fake/fixture_reader.h"
#include "observe/enrichment.h"
#include "observe/pump.h"
#include "test_paths.h"
#include "common/json.h"
#include "present/snapshot.h"

namespace helvo::agent {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace de = desktop_event;

constexpr uint32_t target_pid = 7100;
const PumpClock::time_point base = PumpClock::time_point{} + 1000h;

// Messages at fixed times on a clock that only moves when the pump waits.
class ScriptedInbox final : public PumpInbox {
public:
    struct Entry {
        std::chrono::milliseconds at;
        PumpMessage message;
    };
    explicit ScriptedInbox(std::deque<Entry> entries, bool throw_at_end = false)
        : entries_(std::move(entries)), throw_at_end_(throw_at_end) {}

    PumpClock::time_point now() override { return now_; }
    Status next(std::optional<PumpClock::time_point> deadline, std::optional<PumpMessage>& out) override {
        if (entries_.empty() || (deadline && base + entries_.front().at > *deadline)) {
            if (!deadline) {
                if (throw_at_end_) throw std::runtime_error("pompa testi");
                return Status::closed;
            }
            now_ = std::max(now_, *deadline);
            return Status::timeout;
        }
        now_ = std::max(now_, base + entries_.front().at);
        out = std::move(entries_.front().message);
        entries_.pop_front();
        return Status::message;
    }

private:
    std::deque<Entry> entries_;
    bool throw_at_end_;
    PumpClock::time_point now_ = base;
};

ScriptedInbox::Entry at(int ms, DesktopEvent::Kind kind, uint32_t pid = target_pid) {
    return {std::chrono::milliseconds(ms), DesktopEvent{pid, base + std::chrono::milliseconds(ms), std::move(kind)}};
}

class CountingWatch final : public EventWatch {
public:
    explicit CountingWatch(int& stops) : stops_(stops) {}
    void stop_watch() override { ++stops_; }

private:
    int& stops_;
};

// Takes one line, then fails; what it took outlives it (the pump drops a failed sink).
class FailingSink final : public RecordSink {
public:
    struct Seen {
        std::vector<std::string> lines;
        int calls = 0;
    };
    explicit FailingSink(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
    bool write_line(std::string_view line) override {
        ++seen_->calls;
        if (!seen_->lines.empty()) return false;
        seen_->lines.emplace_back(line);
        return true;
    }

private:
    std::shared_ptr<Seen> seen_;
};

class PumpTest : public ::testing::Test {
protected:
    PumpTest() {
        auto fixture = fake::load_fixture(helvo::testing::source_path("/tests/fixtures/fake/observe_session.json"));
        EXPECT_TRUE(fixture) << (fixture ? "" : fixture.error());
        world = fake::make_shared_fake_world(std::move(*fixture));
        worker = std::make_shared<Worker>(std::make_shared<fake::FakeBackendFactory>(world));
    }

    PumpState make_state(std::deque<ScriptedInbox::Entry> entries, bool throw_at_end = false) {
        PumpState state(MessageWriter(std::make_unique<testing::CaptureSink>(capture)));
        state.worker = worker;
        state.pid = target_pid;
        state.inbox = std::make_unique<ScriptedInbox>(std::move(entries), throw_at_end);
        state.skeleton = TreeLimits{3000, 8, false, false};
        state.start = base;
        state.watch = std::make_shared<WatchSlot>(std::make_unique<CountingWatch>(watch_stops));
        return state;
    }

    std::vector<json> lines() {
        std::vector<json> out;
        for (const std::string& line : testing::split_lines(capture->text)) out.push_back(json::parse(line));
        return out;
    }

    // type:t:settled of each skeleton line.
    std::vector<std::string> skeletons() {
        std::vector<std::string> out;
        for (const json& line : lines()) {
            if (line["type"] != "skeleton") continue;
            out.push_back(std::to_string(line["payload"]["t"].get<uint64_t>()) + ":" +
                          (line["payload"]["settled"].get<bool>() ? "settled" : "unsettled"));
        }
        return out;
    }

    std::shared_ptr<fake::SharedFakeWorld> world;
    std::shared_ptr<Worker> worker;
    std::shared_ptr<testing::CaptureSink::Shared> capture = std::make_shared<testing::CaptureSink::Shared>();
    int watch_stops = 0;
};

TEST_F(PumpTest, AQuietMomentAfterAFocusGivesOneSettledSkeleton) {
    PumpState state = make_state({at(10, de::Focus{2, "HbysEdit"})});
    const ObservationSummary summary = run_observation_pump(state);
    const std::vector<json> out = lines();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["type"], "focus.changed");
    EXPECT_EQ(out[0]["id"], nullptr);
    // Nothing holds the focus on this desktop, so the edit is found by its window.
    EXPECT_EQ(out[0]["payload"]["enrichment"], "hwnd");
    EXPECT_EQ(out[0]["payload"]["element"]["controlType"], "Edit");
    EXPECT_EQ(out[0]["payload"]["hwnd"], "0x2");
    EXPECT_EQ(out[0]["payload"]["seq"], 1);
    EXPECT_EQ(out[0]["payload"]["t"], 10);
    EXPECT_EQ(out[1]["type"], "skeleton");
    const json& skeleton = out[1]["payload"];
    EXPECT_EQ(skeleton["seq"], 2);
    EXPECT_EQ(skeleton["t"], 310);
    EXPECT_EQ(skeleton["settled"], true);
    EXPECT_EQ(skeleton["nodeCount"], 3);
    EXPECT_EQ(skeleton["root"]["className"], "HbysMainFrame");
    EXPECT_EQ(summary, (ObservationSummary{2, 0, false}));
    EXPECT_EQ(watch_stops, 1);
}

TEST_F(PumpTest, ASteadyStreamOfTreeChangesGivesAnUnsettledSkeletonEveryFiveSeconds) {
    std::deque<ScriptedInbox::Entry> entries;
    for (int ms = 0; ms < 12000; ms += 100) entries.push_back(at(ms, de::TreeChanged{}));
    PumpState state = make_state(std::move(entries));
    (void)run_observation_pump(state);
    // The limit counts from the first event after the last skeleton; the last one waits out the quiet time.
    EXPECT_EQ(skeletons(), (std::vector<std::string>{"5000:unsettled", "10100:unsettled", "12200:settled"}));
}

TEST_F(PumpTest, MarksNeverStartOrMoveTheTimerAndSkeletonsOffNeverStartIt) {
    PumpState state = make_state({at(0, de::Mark{"ilk"}), at(1000, de::Mark{"ikinci"}), at(2000, de::TreeChanged{}),
                                  at(2200, de::Mark{"üçüncü"})});
    (void)run_observation_pump(state);
    EXPECT_EQ(skeletons(), (std::vector<std::string>{"2300:settled"}));
    const std::vector<json> out = lines();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2]["payload"], json::parse(R"({"label":"üçüncü","seq":3,"t":2200})"));

    capture->text.clear();
    PumpState off = make_state({at(0, de::TreeChanged{}), at(10, de::MenuStart{true}), at(20, de::MenuEnd{true})});
    off.skeleton.reset();
    (void)run_observation_pump(off);
    EXPECT_EQ(skeletons(), std::vector<std::string>{});
    EXPECT_EQ(lines().size(), 2u);
}

TEST_F(PumpTest, EventsByKindWithIgnoredClassesAndOtherProcessesDropped) {
    AppProfile profile;
    profile.ignored_classes = {"HbysTooltip"};
    PumpState state = make_state({
        at(0, de::WindowOpened{0x1A2B, "#32770", WindowKind::dialog}),
        at(1, de::WindowOpened{0x10, "HbysTooltip", WindowKind::tool}),
        at(2, de::WindowClosed{0x10, std::string("HbysTooltip")}),
        at(3, de::WindowClosed{0xABCDEF, std::nullopt}),
        at(4, de::Foreground{0, "HbysTooltip"}),
        at(5, de::MenuStart{false}),
        at(6, de::WindowOpened{0x99, "Notepad", WindowKind::window}, 4242),
        at(7, de::Click{0, "", "", std::nullopt, 10, 10, MouseButton::right}, 0),
        at(8, de::Exit{}),
        at(9, de::Mark{"hiç yazılmaz"}),
    });
    state.profile = compile_profile(std::move(profile)).value();
    const ObservationSummary summary = run_observation_pump(state);
    std::vector<json> payloads;
    std::vector<std::string> types;
    for (json line : lines()) {
        types.push_back(line["type"]);
        payloads.push_back(line["payload"]);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"window.opened", "window.closed", "window.foreground", "menu.start",
                                               "target.gone"}));
    EXPECT_EQ(payloads[0], json::parse(R"({"className":"#32770","hwnd":"0x1A2B","kind":"dialog","seq":1,"t":0})"));
    EXPECT_EQ(payloads[1], json::parse(R"({"hwnd":"0xABCDEF","seq":2,"t":3})"));
    EXPECT_EQ(payloads[2], json::parse(R"({"className":"HbysTooltip","hwnd":"0x0","seq":3,"t":4})"));
    EXPECT_EQ(
        payloads[4],
        json::parse(
            R"({"code":"TARGET_GONE","message":"Hedef uygulama kapandı. Uygulamayı yeniden açıp tekrar seçin.","seq":5,"t":8})"));
    EXPECT_EQ(summary, (ObservationSummary{5, 2, true}));
    EXPECT_EQ(watch_stops, 1);
}

TEST_F(PumpTest, AFailingRecordSinkGivesOneErrorLineAndTheStreamGoesOn) {
    PumpState state = make_state({at(0, de::Mark{"bir"}), at(1, de::Mark{"iki"}), at(2, de::Mark{"üç"})});
    auto seen = std::make_shared<FailingSink::Seen>();
    state.record = std::make_unique<FailingSink>(seen);
    const ObservationSummary summary = run_observation_pump(state);
    const std::vector<json> out = lines();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0]["payload"]["seq"], 1);
    EXPECT_EQ(out[1]["type"], "error");
    EXPECT_EQ(out[1]["id"], nullptr);
    EXPECT_EQ(
        out[1]["payload"],
        json::parse(
            R"({"code":"BACKEND_ERROR","message":"Gözlem kayıt dosyasına yazılamadı; kayıt yalnız akışta sürüyor."})"));
    EXPECT_EQ(out[2]["payload"]["seq"], 2);
    EXPECT_EQ(out[3]["payload"]["seq"], 3);
    EXPECT_EQ(summary.events, 3u);
    // One line made it; after the failed write the sink was closed and never tried again.
    EXPECT_EQ(state.record, nullptr);
    EXPECT_EQ(seen->calls, 2);
    ASSERT_EQ(seen->lines.size(), 1u);
    EXPECT_EQ(json::parse(seen->lines[0]), json::parse(R"({"label":"bir","seq":1,"t":0,"type":"mark"})"));
}

TEST_F(PumpTest, APanicInsideThePumpStillGivesTheSummaryAndStopsTheWatch) {
    PumpState state = make_state({at(0, de::MenuStart{false})}, true);
    state.skeleton.reset();
    EXPECT_EQ(run_observation_pump(state), (ObservationSummary{1, 0, false}));
    EXPECT_EQ(watch_stops, 1);
}

TEST_F(PumpTest, TheTargetGoneDuringAnEnrichmentEndsThePumpAfterTheEvent) {
    {
        std::lock_guard lock(world->mutex);
        for (auto& process : world->world.processes) process.alive = false;
    }
    PumpState state = make_state(
        {at(0, de::Click{3, "HbysButton", "HbysMainFrame", PixelRect{100, 50, 800, 600}, 740, 595, MouseButton::left}),
         at(1, de::MenuStart{false})});
    const ObservationSummary summary = run_observation_pump(state);
    const std::vector<json> out = lines();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["type"], "click");
    EXPECT_EQ(out[0]["payload"]["enrichment"], "gone");
    EXPECT_FALSE(out[0]["payload"].contains("element"));
    EXPECT_EQ(out[1]["type"], "target.gone");
    EXPECT_EQ(summary, (ObservationSummary{2, 0, true}));
}

TEST_F(PumpTest, ASkeletonWrittenAsTextHasTheBytesOfItsJsonValue) {
    auto read = worker_call(*worker, 5s, skeleton_tree_job(target_pid, TreeLimits{3000, 8, false, false}));
    ASSERT_TRUE(read);
    const CompiledProfile profile = compile_empty_profile();
    const Snapshot snapshot = build_snapshot(SnapshotOptions{profile, false}, *read);
    for (const json& screen :
         {json{{"screen", {{"state", nullptr}, {"versiyon", "ç"}}}}, json{{"screenError", "TIMEOUT"}}}) {
        SCOPED_TRACE(screen.dump());
        capture->text.clear();
        PumpState state = make_state({});
        auto seen = std::make_shared<std::vector<std::string>>();
        struct Keep final : RecordSink {
            explicit Keep(std::shared_ptr<std::vector<std::string>> out) : out(std::move(out)) {}
            bool write_line(std::string_view line) override {
                out->emplace_back(line);
                return true;
            }
            std::shared_ptr<std::vector<std::string>> out;
        };
        state.record = std::make_unique<Keep>(seen);
        state.seq = 6;
        emit_skeleton_snapshot(state, snapshot, screen, false, base + 1234ms);

        json payload = serialize_snapshot(snapshot);
        payload.update(screen);
        payload["settled"] = false;
        payload["seq"] = 7;
        payload["t"] = 1234;
        EXPECT_EQ(capture->text, serialize_message(event_message("skeleton", payload)));
        payload["type"] = "skeleton";
        std::string line;
        ASSERT_TRUE(helvo::json::append_compact(line, payload));
        ASSERT_EQ(seen->size(), 1u);
        EXPECT_EQ(seen->front(), line);
        EXPECT_EQ(state.events, 1u);
    }
}

// ---- enrichment ----

class EnrichmentTest : public PumpTest {
protected:
    std::unique_ptr<Backend> backend() { return fake::FakeBackendFactory(world).create_backend().value(); }
    static ElementProps element(std::string control_type, std::string class_name, uint64_t hwnd) {
        ElementProps props;
        props.control_type = std::move(control_type);
        props.class_name = std::move(class_name);
        props.window_handle = hwnd;
        return props;
    }
};

TEST_F(EnrichmentTest, WhichChainFitsTheEventsWindow) {
    auto live = backend();
    const std::vector<ElementProps> chain = {element("Window", "HbysMainFrame", 1), element("Pane", "P", 0),
                                             element("Button", "HbysButton", 0x100000003)};
    struct Case {
        const char* name;
        std::string class_name;
        uint64_t hwnd;
        ElementChain chain;
        MatchStatus status;
        std::size_t length;  // of the chain given back
    };
    const std::vector<Case> cases = {
        {"the deepest element's window, compared in its low 32 bits", "HbysButton", 3, chain, MatchStatus::ok, 3},
        {"an ancestor's window", "HbysMainFrame", 1, chain, MatchStatus::ok, 3},
        {"no window: the chain as read", "", 0, chain, MatchStatus::no_window, 3},
        {"no window and no chain", "", 0, std::nullopt, MatchStatus::no_window, 0},
        {"not in the chain: the window's own element", "HbysEdit", 2, chain, MatchStatus::hwnd, 2},
        {"no chain: the window's own element", "HbysEdit", 2, std::nullopt, MatchStatus::hwnd, 2},
        {"the window's element has another class", "BaskaSinif", 2, chain, MatchStatus::stale, 0},
        {"a window that is gone", "HbysEdit", 77, chain, MatchStatus::stale, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto match = match_event_window(*live, target_pid, c.class_name, c.hwnd, c.chain);
        ASSERT_TRUE(match);
        EXPECT_EQ(match->status, c.status);
        EXPECT_EQ(match->chain ? match->chain->size() : 0u, c.length);
    }

    // A "Window" deeper than the element with the handle: the chain is not taken; the window's own element is.
    const std::vector<ElementProps> nested = {element("Window", "HbysMainFrame", 1), element("Window", "Ic", 0),
                                              element("Button", "B", 0)};
    auto match = match_event_window(*live, target_pid, "HbysMainFrame", 1, nested);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->status, MatchStatus::hwnd);
    EXPECT_EQ(match->chain->size(), 1u);
}

TEST_F(EnrichmentTest, StatusesAndTheKeysTheyAdd) {
    const CompiledProfile profile = compile_empty_profile();
    auto live = backend();
    auto read = click_enrichment_job(target_pid, "HbysButton", 3, 740, 595)(*live);
    json ok = json::object();
    EXPECT_EQ(add_enrichment_keys(ok, profile, read), "ok");
    EXPECT_EQ(ok["element"]["name"], "Tamam");
    EXPECT_EQ(ok["path"], json::parse(R"([{"className":"HbysMainFrame","controlType":"Window"}])"));

    struct Case {
        std::expected<EnrichmentMatch, AgentError> outcome;
        std::string status;
    };
    const std::vector<Case> cases = {
        {std::unexpected(AgentError::make(ErrorCode::Timeout, "x")), "timeout"},
        {std::unexpected(AgentError::make(ErrorCode::TargetGone, "x")), "gone"},
        {std::unexpected(AgentError::make(ErrorCode::Internal, "x")), "error"},
        {std::unexpected(AgentError::make(ErrorCode::Backend, "x")), "error"},
        {EnrichmentMatch{MatchStatus::stale, std::nullopt}, "stale"},
        {EnrichmentMatch{MatchStatus::no_window, std::nullopt}, "outside"},
        {EnrichmentMatch{MatchStatus::no_window, std::vector<ElementProps>{}}, "outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        json payload = json::object();
        EXPECT_EQ(add_enrichment_keys(payload, profile, c.outcome), c.status);
        EXPECT_EQ(payload, json({{"enrichment", c.status}}));
    }

    // A focus without a window whose chain is the window alone: "ok" with an empty path.
    json focus = json::object();
    EXPECT_EQ(add_enrichment_keys(
                  focus, profile,
                  EnrichmentMatch{MatchStatus::no_window, std::vector<ElementProps>{element("Window", "W", 1)}}),
              "ok");
    EXPECT_EQ(focus["path"], json::array());
}

TEST(ClickPos, ThousandthsOfTheWindowOrNull) {
    struct Case {
        std::optional<PixelRect> rect;
        int32_t x;
        int32_t y;
        json pos;
    };
    const std::vector<Case> cases = {
        {PixelRect{100, 50, 800, 600}, 740, 595, json::parse(R"({"x":0.8,"y":0.908})")},
        {PixelRect{0, 0, 2000, 2000}, 1, 3, json::parse(R"({"x":0.001,"y":0.002})")},  // halves away from zero
        {PixelRect{0, 0, 2000, 2000}, -1, -3, json::parse(R"({"x":-0.001,"y":-0.002})")},
        {PixelRect{10, 10, 100, 100}, 210, 10, json::parse(R"({"x":2.0,"y":0.0})")},  // outside the window
        {PixelRect{0, 0, 0, 100}, 1, 1, nullptr},
        {PixelRect{0, 0, 100, -5}, 1, 1, nullptr},
        {std::nullopt, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos.dump());
        EXPECT_EQ(click_pos(c.rect, c.x, c.y), c.pos);
    }
}

}  // namespace
}  // namespace helvo::agent
