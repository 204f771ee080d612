#pragma once
// Scripted changes of the fake desktop (effects) and the reactions that bind them to the agent's own operations.
// Plain values: nothing here refers to the fake world; tags and pids are resolved when an effect is applied.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "backend/fake/fixture_node.h"

namespace helvo::agent::fake {

struct Effect;

namespace effect {
struct Open {
    std::uint32_t pid = 0;
    FixtureNode window;
    bool operator==(const Open&) const = default;
};
struct Close {
    std::string tag;
    bool operator==(const Close&) const = default;
};
struct Exit {
    std::uint32_t pid = 0;
    bool operator==(const Exit&) const = default;
};
struct Clipboard {
    std::string text;
    std::optional<std::uint32_t> owner_pid;
    bool operator==(const Clipboard&) const = default;
};
struct Focus {
    std::string tag;
    bool operator==(const Focus&) const = default;
};
struct Foreground {
    std::uint32_t pid = 0;
    bool operator==(const Foreground&) const = default;
};
struct UserInput {
    bool operator==(const UserInput&) const = default;
};
struct DisableFor {
    std::string tag;
    std::uint64_t ms = 0;
    bool operator==(const DisableFor&) const = default;
};
struct ActionError {
    bool operator==(const ActionError&) const = default;
};
struct SnapshotErrors {
    std::uint32_t count = 0;
    bool operator==(const SnapshotErrors&) const = default;
};
struct AgeRefs {
    std::uint64_t ms = 0;
    bool operator==(const AgeRefs&) const = default;
};
struct After {
    std::uint64_t ms = 0;
    std::vector<Effect> effects;
    bool operator==(const After&) const;
};
struct SetChildren {
    std::string tag;
    std::vector<FixtureNode> children;
    bool operator==(const SetChildren&) const = default;
};
struct Rename {
    std::string tag;
    std::string name;
    bool operator==(const Rename&) const = default;
};
struct SetMessages {
    std::string tag;
    std::map<std::string, std::string> messages;
    bool operator==(const SetMessages&) const = default;
};
struct SetVisible {
    std::string tag;
    std::optional<std::string> window_class;
    bool visible = false;
    bool operator==(const SetVisible&) const = default;
};
struct Cursor {
    std::string name;
    bool reset = false;
    std::int64_t step = 0;
    std::string tag;
    std::string key;
    std::vector<std::string> values;
    bool operator==(const Cursor&) const = default;
};
}  // namespace effect

// The seventeen kinds, in the order of their names in the fixture file.
using EffectKind = std::variant<effect::Open, effect::Close, effect::Exit, effect::Clipboard, effect::Focus,
                                effect::Foreground, effect::UserInput, effect::DisableFor, effect::ActionError,
                                effect::SnapshotErrors, effect::AgeRefs, effect::After, effect::SetChildren,
                                effect::Rename, effect::SetMessages, effect::SetVisible, effect::Cursor>;

struct Effect {
    EffectKind kind;
    bool operator==(const Effect&) const = default;
};

inline bool effect::After::operator==(const After& other) const { return ms == other.ms && effects == other.effects; }

// Effects fired each time the fake backend forms the call key `on` (once only unless `repeat`).
struct Reaction {
    std::string on;
    std::vector<Effect> effects;
    bool repeat = false;
    bool operator==(const Reaction&) const = default;
};

}  // namespace helvo::agent::fake
