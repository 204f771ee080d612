#pragma once
// The drive tests' step on a virtual clock: the clock moves only when the step sleeps, so grace times, poll passes,
// retries and stops are checked in virtual time without waiting. `ScriptedRun` puts such a step on the scripted
// backend for one target process.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "drive/outcomes.h"
#include "scripted_backend.h"

namespace helvo::agent::drive_testing {

using namespace std::chrono_literals;

struct VirtualClock {
    SteadyClock::time_point start = SteadyClock::time_point{} + 1h;
    SteadyClock::time_point at = start;
    // Every sleep of the step, in order.
    std::vector<SteadyClock::duration> slices;
    // Sees the virtual time since the start after each sleep; may change the script or raise flags.
    std::function<void(SteadyClock::duration)> on_sleep = [](SteadyClock::duration) {};

    // A fresh step run on `backend` for `pid`, on this clock, with its deadline 10 s after the start.
    StepRun step_run(Backend& backend, uint32_t pid) {
        DriveEnv env;
        env.pid = pid;
        env.drive = std::make_shared<DriveControl>();
        return step_run(backend, std::move(env));
    }
    StepRun step_run(Backend& backend, DriveEnv env) {
        StepRun run = new_step_run(backend, std::move(env));
        run.now = [this] { return at; };
        run.sleep = [this](SteadyClock::duration d) {
            slices.push_back(d);
            at += d;
            on_sleep(at - start);
        };
        run.deadline = start + 10s;
        return run;
    }
    SteadyClock::duration elapsed() const { return at - start; }
};

struct ScriptedRun : VirtualClock {
    std::shared_ptr<testing::Script> script = std::make_shared<testing::Script>();
    testing::ScriptedBackend backend{script};
    uint32_t target;
    StepRun run;

    explicit ScriptedRun(uint32_t pid) : target(pid), run(step_run(backend, pid)) {
        script->processes = {{"hbys.exe", pid}};
    }
    ScriptedRun(const ScriptedRun&) = delete;
    ScriptedRun& operator=(const ScriptedRun&) = delete;

    void set_windows(std::vector<TopWindow> windows) {
        std::lock_guard guard(script->mutex);
        script->windows[target] = std::move(windows);
    }
    std::size_t calls_of(const std::string& op) {
        const auto calls = script->calls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), op));
    }
};

}  // namespace helvo::agent::drive_testing
