// Reading effects and reactions. An effect is an object whose "do" names its kind, with the kind's fields beside
// it ("do" may stand anywhere), or an array of the kind's name and its field values.

#include <array>

#include "backend/fake/effect.h"
#include "backend/fake/record_reader.h"

namespace helvo::agent::fake::reader {

namespace {

constexpr std::array<std::string_view, 17> effect_names = {
    "open",        "close",      "exit",        "clipboard",      "focus",   "foreground",
    "userInput",   "disableFor", "actionError", "snapshotErrors", "ageRefs", "after",
    "setChildren", "rename",     "setMessages", "setVisible",     "cursor",
};

EffectKind kind_at(std::size_t index) {
    switch (index) {
        case 0: return effect::Open{};
        case 1: return effect::Close{};
        case 2: return effect::Exit{};
        case 3: return effect::Clipboard{};
        case 4: return effect::Focus{};
        case 5: return effect::Foreground{};
        case 6: return effect::UserInput{};
        case 7: return effect::DisableFor{};
        case 8: return effect::ActionError{};
        case 9: return effect::SnapshotErrors{};
        case 10: return effect::AgeRefs{};
        case 11: return effect::After{};
        case 12: return effect::SetChildren{};
        case 13: return effect::Rename{};
        case 14: return effect::SetMessages{};
        case 15: return effect::SetVisible{};
        default: return effect::Cursor{};
    }
}

// The kind named by a "do" value, or the refusal of that value.
std::expected<std::size_t, Failure> read_kind_name(const Node& node) {
    return read_variant(node, effect_names, "an effect name");
}

// The fields of the kind held in `kind`, in their order, reading into it.
std::vector<Field> effect_kind_fields(EffectKind& kind, ReadContext& context) {
    auto text = [](std::string& out) { return [&out](const Node& v) { return read_string(v, out); }; };
    auto pid = [](std::uint32_t& out) { return [&out](const Node& v) { return read_u32(v, out); }; };
    auto ms = [](std::uint64_t& out) { return [&out](const Node& v) { return read_u64(v, out); }; };
    return std::visit(
        [&](auto& k) -> std::vector<Field> {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, effect::Open>) {
                return {{"pid", true, pid(k.pid)},
                        {"window", true, [&](const Node& v) { return read_fixture_node(v, k.window, context); }}};
            } else if constexpr (std::is_same_v<K, effect::Close> || std::is_same_v<K, effect::Focus>) {
                return {{"tag", true, text(k.tag)}};
            } else if constexpr (std::is_same_v<K, effect::Exit> || std::is_same_v<K, effect::Foreground>) {
                return {{"pid", true, pid(k.pid)}};
            } else if constexpr (std::is_same_v<K, effect::Clipboard>) {
                return {{"text", true, text(k.text)},
                        {"ownerPid", false,
                         [&](const Node& v) { return read_nullable<std::uint32_t>(v, k.owner_pid, read_u32); }}};
            } else if constexpr (std::is_same_v<K, effect::DisableFor>) {
                return {{"tag", true, text(k.tag)}, {"ms", true, ms(k.ms)}};
            } else if constexpr (std::is_same_v<K, effect::SnapshotErrors>) {
                return {{"count", true, pid(k.count)}};
            } else if constexpr (std::is_same_v<K, effect::AgeRefs>) {
                return {{"ms", true, ms(k.ms)}};
            } else if constexpr (std::is_same_v<K, effect::After>) {
                return {{"ms", true, ms(k.ms)},
                        {"effects", true, [&](const Node& v) { return read_effects(v, k.effects, context); }}};
            } else if constexpr (std::is_same_v<K, effect::SetChildren>) {
                return {{"tag", true, text(k.tag)},
                        {"children", true, [&](const Node& v) { return read_fixture_nodes(v, k.children, context); }}};
            } else if constexpr (std::is_same_v<K, effect::Rename>) {
                return {{"tag", true, text(k.tag)}, {"name", true, text(k.name)}};
            } else if constexpr (std::is_same_v<K, effect::SetMessages>) {
                return {{"tag", true, text(k.tag)},
                        {"messages", true, [&](const Node& v) { return read_string_map(v, k.messages); }}};
            } else if constexpr (std::is_same_v<K, effect::SetVisible>) {
                return {{"tag", false, text(k.tag)},
                        {"windowClass", false,
                         [&](const Node& v) { return read_nullable<std::string>(v, k.window_class, read_string); }},
                        {"visible", true, [&](const Node& v) { return read_bool(v, k.visible); }}};
            } else if constexpr (std::is_same_v<K, effect::Cursor>) {
                return {{"name", true, text(k.name)},
                        {"reset", false, [&](const Node& v) { return read_bool(v, k.reset); }},
                        {"step", false, [&](const Node& v) { return read_i64(v, k.step); }},
                        {"tag", true, text(k.tag)},
                        {"key", true, text(k.key)},
                        {"values", true, [&](const Node& v) { return read_string_list(v, k.values); }}};
            } else {
                return {};  // userInput, actionError
            }
        },
        kind);
}

bool ignores_fields(const EffectKind& kind) {
    return std::holds_alternative<effect::UserInput>(kind) || std::holds_alternative<effect::ActionError>(kind);
}

Status read_effect_array(const Node& node, Effect& out, ReadContext& context) {
    if (node.items.empty()) return std::unexpected(Failure{"missing field `do`", node.end});
    const auto index = read_kind_name(node.items.front());
    if (!index) return std::unexpected(index.error());
    Effect effect{kind_at(*index)};
    const std::vector<Field> fields = effect_kind_fields(effect.kind, context);
    if (node.items.size() != fields.size() + 1) {
        return std::unexpected(Failure{"invalid length " + std::to_string(node.items.size()) + ", expected " +
                                           std::to_string(fields.size() + 1) + " values for the `" +
                                           std::string(effect_names[*index]) + "` effect",
                                       node.end});
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (auto status = fields[i].read(node.items[i + 1]); !status) return status;
    }
    out = std::move(effect);
    return {};
}

Status read_effect(const Node& node, Effect& out, ReadContext& context) {
    if (node.is_array()) return read_effect_array(node, out, context);
    if (!node.is_object()) return std::unexpected(invalid_type(node, "an effect (an object or an array)"));

    std::optional<std::size_t> index;
    std::vector<const Member*> others;
    for (const Member& member : node.members) {
        if (member.key != "do") {
            others.push_back(&member);
            continue;
        }
        if (index) return std::unexpected(Failure{"duplicate field `do`", member.key_end});
        const auto named = read_kind_name(member.node());
        if (!named) return std::unexpected(named.error());
        index = *named;
    }
    if (!index) return std::unexpected(Failure{"missing field `do`", node.end});

    Effect effect{kind_at(*index)};
    if (!ignores_fields(effect.kind)) {
        const std::vector<Field> fields = effect_kind_fields(effect.kind, context);
        if (auto status = read_members(others, fields, UnknownKeys::refuse, node.end); !status) return status;
    }
    out = std::move(effect);
    return {};
}

Status read_reaction(const Node& node, Reaction& out, ReadContext& context) {
    Reaction reaction;
    const Field fields[] = {
        {"on", true, [&](const Node& v) { return read_string(v, reaction.on); }},
        {"effects", true, [&](const Node& v) { return read_effects(v, reaction.effects, context); }},
        {"repeat", false, [&](const Node& v) { return read_bool(v, reaction.repeat); }},
    };
    if (auto status = read_record(node, fields, UnknownKeys::refuse, 2, "a reaction"); !status) return status;
    out = std::move(reaction);
    return {};
}

}  // namespace

Status read_effects(const Node& node, std::vector<Effect>& out, ReadContext& context) {
    if (!node.is_array()) return std::unexpected(invalid_type(node, "an array of effects"));
    std::vector<Effect> effects;
    effects.reserve(node.items.size());
    for (const Node& item : node.items) {
        if (auto status = read_effect(item, effects.emplace_back(), context); !status) return status;
    }
    out = std::move(effects);
    return {};
}

Status read_reactions(const Node& node, std::vector<Reaction>& out, ReadContext& context) {
    if (!node.is_array()) return std::unexpected(invalid_type(node, "an array of reactions"));
    std::vector<Reaction> reactions;
    reactions.reserve(node.items.size());
    for (const Node& item : node.items) {
        if (auto status = read_reaction(item, reactions.emplace_back(), context); !status) return status;
    }
    out = std::move(reactions);
    return {};
}

}  // namespace helvo::agent::fake::reader
