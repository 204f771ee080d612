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
#include "drive_run.h"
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
struct StepFixture : ::testing::Test, drive_testing::ScriptedRun {
    StepFixture() : ScriptedRun(pid) {}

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
        slices.clear();
        on_sleep = [](SteadyClock::duration) {};
    }
};

}  // namespace helvo::agent::scripted_step
