#pragma once
// The fixture file of the scripted desktop, as read: processes with their windows and element trees, the clipboard,
// scripted events, reactions and injected faults. Read once at start-up; the fake world is built from it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/fake/effect.h"
#include "core/desktop_event.h"
#include "core/element.h"
#include "core/records.h"
#include "backend/fake/fixture_node.h"
#include "backend/fake/script_event.h"

namespace helvo::agent::fake {

struct FixtureProcess {
    std::uint32_t pid = 0;
    std::string name;
    IntegrityLevel integrity = IntegrityLevel::medium;
    bool token_access_denied = false;
    std::vector<FixtureNode> windows;
    bool operator==(const FixtureProcess&) const = default;
};

struct FixtureClipboard {
    std::optional<std::uint32_t> owner_pid;
    std::optional<std::string> text;
    std::vector<std::string> formats;
    std::uint32_t sequence = 1;
    bool operator==(const FixtureClipboard&) const = default;
};

// Read numbers count from 1; each entry fires once.
using EffectsByRead = std::map<std::uint32_t, std::vector<Effect>>;

struct FixtureFaults {
    std::map<std::string, std::uint64_t> hang_ms;
    std::vector<std::string> panic_on;
    std::map<std::string, std::vector<std::uint64_t>> hang_sequence_ms;
    std::uint64_t node_read_us = 0;
    EffectsByRead after_snapshot;
    EffectsByRead before_top_window_snapshot;
    EffectsByRead before_path_snapshot;
    std::uint32_t box_every_reads = 0;
    std::optional<FixtureNode> chaos_box;
    bool operator==(const FixtureFaults&) const = default;
};

struct Fixture {
    IntegrityLevel own_integrity = IntegrityLevel::medium;
    std::vector<FixtureProcess> processes;
    FixtureFaults faults;
    bool clipboard_history_on = false;
    std::vector<ScriptEvent> events;
    std::optional<FixtureClipboard> clipboard;
    std::vector<Reaction> reactions;
    std::optional<std::uint32_t> foreground_pid;
    bool operator==(const Fixture&) const = default;
};

}  // namespace helvo::agent::fake
