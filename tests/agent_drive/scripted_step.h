#pragma once
// A drive step on the scripted backend whose clock moves only when the step sleeps: the ladder, the real-input
// guards and the postcondition check are checked in virtual time, without waiting.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drive/outcomes.h"
#include "scripted_backend.h"

namespace helvo::agent::scripted_step {

using namespace std::chrono_literals;

constexpr uint32_t pid = 900;

inline const PixelRect big{0, 0, 1280, 1024};
inline const PixelRect small{400, 300, 300, 200};

inline TopWindow top(std::string class_name, WindowKind kind, std::optional<PixelRect> bounds, bool visible = true) {
    return TopWindow{std::move(class_name), bounds, visible, kind};
}

inline UiNode ui(std::string control_type, std::string class_name, std::string name = {},
                 std::vector<UiNode> children = {}) {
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

inline TreeRead tree(UiNode root) {
    TreeRead read;
    read.root = std::move(root);
    read.window_bounds = big;
    return read;
}

// `on_sleep` sees the virtual time since the start after each sleep and may change the script or raise flags.
struct StepFixture : ::testing::Test {
    std::shared_ptr<testing::Script> script = std::make_shared<testing::Script>();
    testing::ScriptedBackend backend{script};
    StepRun run;
    SteadyClock::time_point start = SteadyClock::time_point{} + 1h;
    SteadyClock::time_point at = start;
    std::function<void(SteadyClock::duration)> on_sleep = [](SteadyClock::duration) {};

    StepFixture() {
        DriveEnv env;
        env.pid = pid;
        env.drive = std::make_shared<DriveControl>();
        run = new_step_run(backend, std::move(env));
        run.now = [this] { return at; };
        run.sleep = [this](SteadyClock::duration d) {
            at += d;
            on_sleep(at - start);
        };
        run.deadline = start + 10s;
        script->processes = {{"hbys.exe", pid}};
    }

    void set_windows(std::vector<TopWindow> windows) {
        std::lock_guard guard(script->mutex);
        script->windows[pid] = std::move(windows);
    }
    std::size_t calls_of(const std::string& op) {
        const auto calls = script->calls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), op));
    }
    std::vector<std::string> acts() {
        std::lock_guard guard(script->mutex);
        return script->acts;
    }
    bool watch_on() {
        std::lock_guard guard(script->mutex);
        return script->input_watch;
    }
    // Starts the script and the clock afresh for the next case of a table.
    void reset() {
        std::lock_guard guard(script->mutex);
        script->log.clear();
        script->acts.clear();
        script->answers.clear();
        script->failures.clear();
        script->on_call = nullptr;
        script->keyboard_focus_answers.clear();
        script->keyboard_focus = {true, true};
        script->point_hits = true;
        script->foreground = true;
        script->input_watch = false;
        script->user_input = false;
        script->elements.clear();
        script->dead.clear();
        at = start;
        run.deadline = start + 10s;
        run.attempts.clear();
        run.env.drive->stopped = false;
        *run.env.user_input = false;
        *run.env.cancelled = false;
        run.env.input_blocked_by.reset();
        on_sleep = [](SteadyClock::duration) {};
    }
    SteadyClock::duration elapsed() const { return at - start; }
};

}  // namespace helvo::agent::scripted_step
