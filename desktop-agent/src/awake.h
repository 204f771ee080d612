#pragma once
// Keep-awake: thread "guc" holds the platform's keep-awake request while an observation is live, while a drive
// request runs, and for a grace period (120 s) after the last drive request ended unless the drive stop flag is
// up. The request loop reports through an AwakeHandle; the thread decides on a half-second tick and switches the
// platform's KeepAwake only when its decision changes.
//
// Threading: AwakeHandle belongs to the request loop. The AwakeState and the stop-probe slot are each behind their
// own lock, shared with "guc", which never holds both at once and calls the platform switch with no lock held.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "backend/backend.h"
#include "core/channel.h"

namespace helvo::agent {

using SteadyClock = std::chrono::steady_clock;

struct AwakeState {
    std::optional<SteadyClock::time_point> deadline;
    uint64_t active_drive_steps = 0;
    bool observing = false;
};

// Returns the drive stop flag.
using StopProbe = std::function<bool()>;

struct KeepAwakeTiming {
    std::chrono::milliseconds tick{500};
    std::chrono::milliseconds grace{120000};
    std::function<SteadyClock::time_point()> now = [] { return SteadyClock::now(); };
};

// The decision of one pass: a raised stop flag first removes the deadline; then awake while observing, while a
// drive request runs, or before the deadline.
bool wanted_awake(AwakeState& state, bool stop_flag, SteadyClock::time_point now);

class AwakeHandle {
public:
    // Starts "guc" over `keep_awake` (which may be null: nothing to switch). A thread that cannot be started is
    // dropped silently; the operations below then change nothing visible.
    explicit AwakeHandle(std::shared_ptr<KeepAwake> keep_awake, KeepAwakeTiming timing = {});
    // Closes the wake channel and waits for "guc", which switches off on its last pass.
    ~AwakeHandle();
    AwakeHandle(const AwakeHandle&) = delete;
    AwakeHandle& operator=(const AwakeHandle&) = delete;

    void set_stop_probe(StopProbe probe);
    void begin_drive_request();
    void end_drive_request();
    void set_observing(bool observing);
    void clear_awake_deadline();

    bool thread_running() const { return thread_.joinable(); }
    AwakeState state() const;

private:
    struct Wake {};
    struct Shared {
        mutable std::mutex state_mutex;
        AwakeState state;
        std::mutex probe_mutex;
        StopProbe probe;
    };
    static void run_keep_awake(Receiver<Wake> wake, std::shared_ptr<Shared> shared,
                               std::shared_ptr<KeepAwake> keep_awake, KeepAwakeTiming timing);
    void wake();

    std::shared_ptr<Shared> shared_;
    KeepAwakeTiming timing_;
    Sender<Wake> wake_;
    std::thread thread_;
};

}  // namespace helvo::agent
