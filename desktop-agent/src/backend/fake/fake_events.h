#pragma once
// Desktop events of the fake desktop: the event source that registers watches with the fake world and replays the
// fixture's scripted events to each of them, and the hit test that finds the element under a screen point.
//
// Effects publish their events to every registered watch themselves (publish_desktop_event); a watch's own thread
// only replays the scripted list, from the watch's start, once per watch.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "backend/backend.h"
#include "backend/fake/fake_world.h"

namespace helvo::agent::fake {

// The element under a point: the hit top-level window, its process and the deepest element below it.
struct FakeHit {
    NodeIndex window = 0;
    std::uint32_t pid = 0;
    NodeIndex element = 0;
    friend bool operator==(const FakeHit&, const FakeHit&) = default;
};

// Processes in list order (ended ones skipped), each one's windows newest first: the first visible window whose
// bounds contain the point is hit; from it the search descends, at each level taking the last child whose bounds
// contain the point. Removed windows and elements are not on the screen and are never hit. The caller holds the
// world's lock.
std::optional<FakeHit> fake_hit_test(const FakeWorld& world, std::int32_t x, std::int32_t y);

// The fake EventSource. start_watch ignores its pid: every item carries the pid of the process it concerns.
// Threading: start_watch may be called from any thread, also concurrently; each watch has one replay thread of its
// own, which takes the world's lock once per scripted entry and sends after releasing it.
class FakeEventSource final : public EventSource {
public:
    explicit FakeEventSource(std::shared_ptr<SharedFakeWorld> world) : world_(std::move(world)) {}

    std::expected<std::unique_ptr<EventWatch>, AgentError> start_watch(std::uint32_t pid, const WatchFilter& filter,
                                                                       DesktopEventSender sender) override;

private:
    std::shared_ptr<SharedFakeWorld> world_;
    std::atomic<std::uint64_t> next_id_{0};
};

}  // namespace helvo::agent::fake
