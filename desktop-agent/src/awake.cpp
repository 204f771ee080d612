#include "awake.h"

#include "core/logging.h"

namespace helvo::agent {

bool wanted_awake(AwakeState& state, bool stop_flag, SteadyClock::time_point now) {
    if (stop_flag) state.deadline.reset();
    return state.observing || state.active_drive_steps != 0 || (state.deadline && now < *state.deadline);
}

AwakeHandle::AwakeHandle(std::shared_ptr<KeepAwake> keep_awake, KeepAwakeTiming timing)
    : shared_(std::make_shared<Shared>()), timing_(std::move(timing)) {
    auto [sender, receiver] = make_channel<Wake>();
    wake_ = std::move(sender);
    try {
        thread_ = std::thread(run_keep_awake, std::move(receiver), shared_, std::move(keep_awake), timing_);
    } catch (const std::system_error&) {
        // Runs without keep-awake; the receiver went with the failed start, so wake-ups are dropped.
    }
}

AwakeHandle::~AwakeHandle() {
    wake_ = Sender<Wake>();  // the last sender: "guc" sees the channel closed
    if (thread_.joinable()) thread_.join();
}

void AwakeHandle::wake() { (void)wake_.send(Wake{}); }

void AwakeHandle::set_stop_probe(StopProbe probe) {
    std::lock_guard lock(shared_->probe_mutex);
    shared_->probe = std::move(probe);
}

void AwakeHandle::begin_drive_request() {
    {
        std::lock_guard lock(shared_->state_mutex);
        ++shared_->state.active_drive_steps;
    }
    wake();
}

void AwakeHandle::end_drive_request() {
    {
        std::lock_guard lock(shared_->state_mutex);
        if (shared_->state.active_drive_steps > 0) --shared_->state.active_drive_steps;
        shared_->state.deadline = timing_.now() + timing_.grace;
    }
    wake();
}

void AwakeHandle::set_observing(bool observing) {
    bool changed = false;
    {
        std::lock_guard lock(shared_->state_mutex);
        changed = shared_->state.observing != observing;
        shared_->state.observing = observing;
    }
    // Called after every request: "guc" is woken only when there is something new to decide.
    if (changed) wake();
}

void AwakeHandle::clear_awake_deadline() {
    {
        std::lock_guard lock(shared_->state_mutex);
        shared_->state.deadline.reset();
    }
    wake();
}

AwakeState AwakeHandle::state() const {
    std::lock_guard lock(shared_->state_mutex);
    return shared_->state;
}

void AwakeHandle::run_keep_awake(Receiver<Wake> wake, std::shared_ptr<Shared> shared,
                                 std::shared_ptr<KeepAwake> keep_awake, KeepAwakeTiming timing) {
    run_thread_body("guc", [&] {
        bool applied = false;
        for (;;) {
            std::optional<Wake> message;
            const bool closed =
                wake.recv_until(SteadyClock::now() + timing.tick, message) == Receiver<Wake>::Status::closed;
            bool stop_flag = false;
            {
                std::lock_guard lock(shared->probe_mutex);
                if (shared->probe) stop_flag = shared->probe();
            }
            bool wanted = false;
            if (!closed) {
                std::lock_guard lock(shared->state_mutex);
                wanted = wanted_awake(shared->state, stop_flag, timing.now());
            }
            if (wanted != applied) {
                if (keep_awake) keep_awake->set_awake(wanted);
                log_info("helvo_desktop_agent::awake", "uyku engeli {}", wanted ? "açıldı" : "kaldırıldı");
                applied = wanted;
            }
            if (closed) return;
        }
    });
}

}  // namespace helvo::agent
