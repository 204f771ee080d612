#pragma once
// A drive step's StepRun on the scripted backend with a clock that moves only when the step sleeps, and small
// builders of the records fast steps and arrival waits read (elements with their paths, windows, tree reads).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "drive/outcomes.h"
#include "scripted_backend.h"

namespace helvo::agent::fast_testing {

using namespace std::chrono_literals;

inline constexpr uint32_t target_pid = 910;

inline TopWindow top(std::string class_name, WindowKind kind = WindowKind::window, bool visible = true) {
    const PixelRect area = kind == WindowKind::dialog ? PixelRect{400, 300, 300, 200} : PixelRect{0, 0, 1280, 1024};
    return TopWindow{std::move(class_name), area, visible, kind};
}

inline ElementProps props(std::string ref, std::string control_type, std::string class_name, std::string name = {}) {
    ElementProps p;
    p.ref = std::move(ref);
    p.control_type = std::move(control_type);
    p.class_name = std::move(class_name);
    p.name = std::move(name);
    p.visible = true;
    p.enabled = true;
    return p;
}

inline UiNode node(ElementProps p, std::vector<UiNode> children = {}) {
    UiNode n{std::move(p), std::move(children)};
    n.props.child_count = n.children.size();
    return n;
}

// A window step (class only, with a handle) and an inner step.
inline EvidenceStep win(std::string class_name) { return EvidenceStep{std::move(class_name), std::nullopt, true}; }
inline EvidenceStep step(std::string class_name, std::string control_type, bool hwnd = false) {
    return EvidenceStep{std::move(class_name), std::move(control_type), hwnd};
}

struct FastRun {
    std::shared_ptr<testing::Script> script = std::make_shared<testing::Script>();
    testing::ScriptedBackend backend{script};
    StepRun run;
    SteadyClock::time_point start = SteadyClock::time_point{} + 1h;
    SteadyClock::time_point at = start;
    std::vector<SteadyClock::duration> slices;
    // Sees the virtual time since the start after each sleep; may change the script or raise flags.
    std::function<void(SteadyClock::duration)> on_sleep = [](SteadyClock::duration) {};

    FastRun() {
        DriveEnv env;
        env.pid = target_pid;
        env.drive = std::make_shared<DriveControl>();
        run = new_step_run(backend, std::move(env));
        run.now = [this] { return at; };
        run.sleep = [this](SteadyClock::duration d) {
            slices.push_back(d);
            at += d;
            on_sleep(at - start);
        };
        run.deadline = start + 10s;
        script->processes = {{"hbys.exe", target_pid}};
    }

    void set_windows(std::vector<TopWindow> windows) {
        std::lock_guard guard(script->mutex);
        script->windows[target_pid] = std::move(windows);
    }
    std::size_t calls_of(const std::string& op) {
        const auto calls = script->calls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), op));
    }
    SteadyClock::duration elapsed() const { return at - start; }
};

struct FastRunFixture : ::testing::Test, FastRun {};

}  // namespace helvo::agent::fast_testing
