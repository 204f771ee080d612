#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "awake.h"

namespace helvo::agent {
namespace {

using namespace std::chrono_literals;

TEST(KeepAwake, Decision) {
    const auto t0 = SteadyClock::time_point{} + 1000s;
    struct Case {
        AwakeState state;
        bool stop;
        bool wanted;
        bool deadline_kept;
    };
    const std::vector<Case> cases = {
        {{}, false, false, false},
        {{t0 + 1s, 0, false}, false, true, true},
        {{t0, 0, false}, false, false, true},          // the deadline itself is past
        {{t0 + 1s, 0, false}, true, false, false},     // a stop ends the grace period
        {{t0 + 1s, 1, false}, true, true, false},      // but a running drive request keeps it on
        {{std::nullopt, 0, true}, true, true, false},  // and so does a live observation
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        AwakeState s = cases[i].state;
        EXPECT_EQ(wanted_awake(s, cases[i].stop, t0), cases[i].wanted) << i;
        EXPECT_EQ(s.deadline.has_value(), cases[i].deadline_kept) << i;
    }
}

class RecordingKeepAwake final : public KeepAwake {
public:
    void set_awake(bool on) override {
        std::lock_guard lock(mutex);
        calls.push_back(on);
    }
    std::vector<bool> seen() {
        std::lock_guard lock(mutex);
        return calls;
    }
    std::mutex mutex;
    std::vector<bool> calls;
};

// Waits (briefly) until the recorded calls equal `expected`.
bool calls_become(RecordingKeepAwake& k, const std::vector<bool>& expected) {
    for (int i = 0; i < 2000; ++i) {
        if (k.seen() == expected) return true;
        std::this_thread::sleep_for(1ms);
    }
    return k.seen() == expected;
}

class KeepAwakeThread : public ::testing::Test {
protected:
    std::shared_ptr<RecordingKeepAwake> switch_ = std::make_shared<RecordingKeepAwake>();
    std::shared_ptr<std::atomic<int64_t>> offset_s = std::make_shared<std::atomic<int64_t>>(0);
    std::atomic<bool> stop_flag{false};
    std::unique_ptr<AwakeHandle> handle;

    void SetUp() override {
        KeepAwakeTiming timing;
        timing.tick = 2ms;
        timing.now = [offset = offset_s] {
            return SteadyClock::time_point{} + 1000s + std::chrono::seconds(offset->load());
        };
        handle = std::make_unique<AwakeHandle>(switch_, timing);
        handle->set_stop_probe([this] { return stop_flag.load(); });
        ASSERT_TRUE(handle->thread_running());
    }
    // A few ticks' worth, to let a wrong switch show up.
    void settle() { std::this_thread::sleep_for(20ms); }
};

TEST_F(KeepAwakeThread, DriveRequestThenGracePeriodThenOff) {
    settle();
    EXPECT_TRUE(switch_->seen().empty());  // nothing wanted: never switched
    handle->begin_drive_request();
    ASSERT_TRUE(calls_become(*switch_, {true}));
    handle->end_drive_request();
    *offset_s = 119;
    settle();
    EXPECT_EQ(switch_->seen(), std::vector<bool>{true});
    *offset_s = 121;
    ASSERT_TRUE(calls_become(*switch_, {true, false}));
    // Repeated reports of the same decision switch nothing.
    handle->set_observing(false);
    handle->clear_awake_deadline();
    settle();
    EXPECT_EQ(switch_->seen(), (std::vector<bool>{true, false}));
}

TEST_F(KeepAwakeThread, AStopEndsTheGraceButNotAnObservation) {
    handle->begin_drive_request();
    handle->end_drive_request();
    ASSERT_TRUE(calls_become(*switch_, {true}));
    stop_flag = true;  // raised elsewhere without a wake-up: seen on the next tick
    ASSERT_TRUE(calls_become(*switch_, {true, false}));
    handle->set_observing(true);
    ASSERT_TRUE(calls_become(*switch_, {true, false, true}));
    // While the flag stays up, a later drive request ends without a grace period.
    handle->begin_drive_request();
    handle->set_observing(false);
    handle->end_drive_request();
    ASSERT_TRUE(calls_become(*switch_, {true, false, true, false}));
}

TEST_F(KeepAwakeThread, ReleasingTheHandleSwitchesOffAndJoins) {
    handle->set_observing(true);
    ASSERT_TRUE(calls_become(*switch_, {true}));
    handle.reset();
    EXPECT_EQ(switch_->seen(), (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace helvo::agent
