#pragma once
// Element references of the Windows backend: "w" and a number, handed out by tree and chain reads and accepted by
// later requests for the same process. The number comes from one counter shared by every backend of the agent, so
// a reference of a backend that was thrown away (its worker hung or panicked) is unknown to the next one instead of
// naming some other element; "w1" is the agent's first reference, not each backend's.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/windows/logic/handles.h"
#include "core/errors.h"

namespace helvo::agent::win {

using RefClock = std::chrono::steady_clock;

// The agent-wide reference counter.
// Threading: shared by the backends of all worker threads, also an abandoned one that still runs; atomic.
class RefCounter {
public:
    std::uint64_t next() { return value_.fetch_add(1, std::memory_order_relaxed) + 1; }

private:
    std::atomic<std::uint64_t> value_{0};
};

// Threading: owned by one backend and used only on its worker thread; no lock.
class RefTable {
public:
    static constexpr std::size_t capacity = 50000;

    explicit RefTable(
        std::shared_ptr<RefCounter> counter,
        std::function<RefClock::time_point()> now = [] { return RefClock::now(); });

    // A new reference for the element, issued for `pid`. A full table is emptied first (with a warning): reads
    // that never forget would otherwise hold elements of the target without end.
    std::string issue(std::uint32_t pid, ElementHandle element);

    // The element of a reference issued here for `pid`; UNKNOWN_REF for anything else.
    std::expected<ElementHandle, AgentError> lookup(std::uint32_t pid, std::string_view ref) const;

    // Time since the reference was issued for `pid` (0 when the clock went back); none when it is not here.
    std::optional<RefClock::duration> age(std::uint32_t pid, std::string_view ref) const;

    // Drops every reference; the counter goes on.
    void forget();

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        ElementHandle element;
        std::uint32_t pid = 0;
        RefClock::time_point issued_at;
    };

    std::shared_ptr<RefCounter> counter_;
    std::function<RefClock::time_point()> now_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace helvo::agent::win
