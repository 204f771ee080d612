#pragma once
// Element references of the fake backend ("f" and the arena index) and the checks every operation that takes one
// runs: the process must be alive, the reference must be one this backend issued, for that process, of an element
// that is still there.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/fake/fake_world.h"
#include "core/errors.h"

namespace helvo::agent::fake {

// The reference text of arena index `index`.
std::string fake_ref_text(NodeIndex index);

// The arena index a reference text names: "f", an optional plus sign, decimal digits that fit 64 bits.
std::optional<NodeIndex> parse_fake_ref(std::string_view ref);

// The references one fake backend handed out, each with the instant it was last issued.
// Threading: owned by one fake backend and used only on its worker thread; no lock. A backend made for a new
// worker starts with an empty table, so references of a recycled worker are unknown to its successor.
class FakeRefTable {
public:
    // Issues the reference of `index` at `now` (renewing its age) and returns its text.
    std::string issue(NodeIndex index, Instant now);

    // The instant `index` was last issued, if it was; and putting such an instant back (an element path read
    // must not make a reference younger).
    std::optional<Instant> issued_at(NodeIndex index) const;
    void restore(NodeIndex index, std::optional<Instant> issued);

    // Forgets every reference (on target attach).
    void forget();

    // Age of an issued reference at `now`: the time since its issue plus the world's extra age, saturating.
    std::chrono::milliseconds age(NodeIndex index, Instant now, std::chrono::milliseconds extra_age) const;

    // The arena index `ref` names for process `pid`, or UNKNOWN_REF (not a reference, not issued here, outside
    // the arena or of another process) or ELEMENT_GONE (the element was removed). The caller holds the world's lock.
    std::expected<NodeIndex, AgentError> lookup(const FakeWorld& world, std::uint32_t pid, std::string_view ref) const;

private:
    std::unordered_map<NodeIndex, Instant> issued_;
};

// ELEMENT_GONE for an element that was removed after it was found.
AgentError element_gone_error();

// TARGET_GONE unless the first process with `pid` exists and is alive. The caller holds the world's lock.
std::expected<void, AgentError> check_live_process(const FakeWorld& world, std::uint32_t pid);

// The process check, then the reference lookup.
std::expected<NodeIndex, AgentError> require_live_process(const FakeWorld& world, const FakeRefTable& refs,
                                                          std::uint32_t pid, std::string_view ref);

}  // namespace helvo::agent::fake
