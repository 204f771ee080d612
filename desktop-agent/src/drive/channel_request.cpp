#include "drive/channel_request.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <span>

#include <fmt/format.h>

#include "common/unicode.h"
#include "core/evidence.h"

namespace helvo::agent {

namespace {

using reader::Field;
using reader::Refusal;

constexpr std::array<std::string_view, 4> channel_kind_names = {"clipboardTable", "valueOf", "menuCopy", "exportFile"};
// Names in refusals of the array form ("struct variant Channel::MenuCopy with 3 elements").
constexpr std::array<std::string_view, 4> channel_variant_names = {"ClipboardTable", "ValueOf", "MenuCopy",
                                                                   "ExportFile"};

// The fields of each kind in declaration order, and how many of them lead as required ones.
constexpr std::array<std::string_view, 2> clipboard_table_keys = {"target", "click"};
constexpr std::array<std::string_view, 1> value_of_keys = {"target"};
constexpr std::array<std::string_view, 3> menu_copy_keys = {"target", "items", "offsetPx"};
constexpr std::array<std::string_view, 3> export_file_keys = {"dir", "extensions", "notBeforeMs"};

struct KindLayout {
    std::span<const std::string_view> keys;
    std::size_t required;
};

KindLayout layout_of(ChannelKind kind) {
    switch (kind) {
        case ChannelKind::clipboard_table: return {clipboard_table_keys, 1};
        case ChannelKind::value_of: return {value_of_keys, 1};
        case ChannelKind::menu_copy: return {menu_copy_keys, 2};
        default: return {export_file_keys, 1};
    }
}

constexpr std::array<std::string_view, 12> request_fields = {
    "channel",     "state",           "mode",      "at",         "allowClipboard", "allowInput", "ladder", "policy",
    "instruction", "manualTimeoutMs", "timeoutMs", "copyWaitMs",
};

Refusal match_kind(const nlohmann::json& value, ChannelKind& out) {
    return reader::read_enum_name(value, channel_kind_names, out);
}

Refusal read_target(const nlohmann::json& value, Evidence& out) {
    auto evidence = read_evidence(value);
    if (!evidence) return evidence.error();
    out = std::move(*evidence);
    return std::nullopt;
}

Refusal read_offset(const nlohmann::json& value, std::optional<OffsetPx>& out) {
    auto offset = read_offset_px(value);
    if (!offset) return offset.error();
    out = *offset;
    return std::nullopt;
}

// A fresh variant of the kind, its fields at their defaults.
Channel empty_channel(ChannelKind kind) {
    switch (kind) {
        case ChannelKind::clipboard_table: return {Channel::ClipboardTable{}};
        case ChannelKind::value_of: return {Channel::ValueOf{}};
        case ChannelKind::menu_copy: return {Channel::MenuCopy{}};
        default: return {Channel::ExportFile{}};
    }
}

// Reads the field at `index` of the channel's kind.
Refusal read_channel_field(std::size_t index, const nlohmann::json& value, Channel& channel) {
    return std::visit(
        [&](auto& v) -> Refusal {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Channel::ClipboardTable>) {
                if (index == 0) return read_target(value, v.target);
                return reader::read_click_first(value, v.click);
            } else if constexpr (std::is_same_v<V, Channel::ValueOf>) {
                return read_target(value, v.target);
            } else if constexpr (std::is_same_v<V, Channel::MenuCopy>) {
                if (index == 0) return read_target(value, v.target);
                if (index == 1) return reader::read_text_list(value, v.items);
                return read_offset(value, v.offset_px);
            } else {
                if (index == 0) return reader::read_text(value, v.dir);
                if (index == 1) return reader::read_text_list(value, v.extensions);
                return reader::read_opt_u64(value, v.not_before_ms);
            }
        },
        channel.value);
}

Refusal read_channel_object(const nlohmann::json& value, Channel& out) {
    // The kind decides which keys are fields, so it is read before any other entry is looked at.
    const auto kind_entry = value.find("kind");
    if (kind_entry == value.end()) return reader::missing_field("kind");
    ChannelKind kind{};
    if (auto refused = match_kind(*kind_entry, kind)) return refused;
    Channel channel = empty_channel(kind);
    const KindLayout layout = layout_of(kind);
    std::array<bool, 3> seen{};
    for (const auto& [key, member] : value.items()) {
        if (key == "kind") continue;
        const auto found = std::find(layout.keys.begin(), layout.keys.end(), key);
        if (found == layout.keys.end()) return reader::unknown_field(key, layout.keys);
        const auto index = static_cast<std::size_t>(found - layout.keys.begin());
        seen[index] = true;
        if (auto refused = read_channel_field(index, member, channel)) return refused;
    }
    for (std::size_t i = 0; i < layout.required; ++i) {
        if (!seen[i]) return reader::missing_field(layout.keys[i]);
    }
    out = std::move(channel);
    return std::nullopt;
}

Refusal read_channel_array(const nlohmann::json& value, Channel& out) {
    if (value.empty()) return reader::missing_field("kind");
    ChannelKind kind{};
    if (auto refused = match_kind(value[0], kind)) return refused;
    Channel channel = empty_channel(kind);
    const KindLayout layout = layout_of(kind);
    const std::size_t fields = value.size() - 1;
    if (fields < layout.required || fields > layout.keys.size()) {
        return reader::invalid_length(
            fields, fmt::format("struct variant Channel::{} with {} elements",
                                channel_variant_names[static_cast<std::size_t>(kind)], layout.keys.size()));
    }
    for (std::size_t i = 0; i < fields; ++i) {
        if (auto refused = read_channel_field(i, value[i + 1], channel)) return refused;
    }
    out = std::move(channel);
    return std::nullopt;
}

Refusal read_request_field(std::size_t index, const nlohmann::json& value, ChannelRequest& r) {
    switch (index) {
        case 0: return reader::read_channel(value, r.channel);
        case 1: return reader::read_state_match(value, r.state);
        case 2: return reader::read_drive_mode(value, r.mode);
        case 3: return reader::read_at_state(value, r.at);
        case 4: return reader::read_flag(value, r.allow_clipboard);
        case 5: return reader::read_flag(value, r.allow_input);
        case 6: return reader::read_ladder(value, r.ladder);
        case 7: return reader::read_policy(value, r.policy);
        case 8: return reader::read_opt_text(value, r.instruction);
        case 9: return reader::read_opt_u64(value, r.manual_timeout_ms);
        case 10: return reader::read_opt_u64(value, r.timeout_ms);
        default: return reader::read_opt_u64(value, r.copy_wait_ms);
    }
}

}  // namespace

std::string_view channel_kind_name(ChannelKind kind) { return channel_kind_names[static_cast<std::size_t>(kind)]; }

const Evidence* Channel::target() const {
    return std::visit(
        [](const auto& v) -> const Evidence* {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Channel::ExportFile>) {
                return nullptr;
            } else {
                return &v.target;
            }
        },
        value);
}

namespace reader {

Refusal read_channel(const nlohmann::json& value, Channel& out) {
    if (value.is_object()) return read_channel_object(value, out);
    if (value.is_array()) return read_channel_array(value, out);
    return invalid_type(value, "internally tagged enum Channel");
}

Refusal read_click_first(const nlohmann::json& value, std::optional<ClickFirst>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    ClickFirst click;
    const std::array fields = {
        Field{"offsetPx", false, [&](const nlohmann::json& v) { return read_offset(v, click.offset_px); }},
    };
    if (auto refused = read_record(value, "struct ClickFirst", fields)) return refused;
    out = click;
    return std::nullopt;
}

Refusal read_channel_request(const nlohmann::json& value, ChannelRequest& out) {
    ChannelRequest request;
    if (value.is_object()) {
        std::array<bool, request_fields.size()> seen{};
        for (const auto& [key, member] : value.items()) {
            auto index = match_channel_request_field(key);
            if (!index) return std::move(index.error());
            if (seen[*index]) return duplicate_field(request_fields[*index]);
            seen[*index] = true;
            if (auto refused = read_request_field(*index, member, request)) return refused;
        }
        if (!seen[0]) return missing_field("channel");
    } else if (value.is_array()) {
        if (value.empty()) return invalid_length(0, "struct ChannelRequest with 12 elements");
        if (value.size() > request_fields.size()) return invalid_length(value.size(), "fewer elements in array");
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto refused = read_request_field(i, value[i], request)) return refused;
        }
    } else {
        return invalid_type(value, "struct ChannelRequest");
    }
    out = std::move(request);
    return std::nullopt;
}

}  // namespace reader

std::expected<Channel, std::string> read_channel(const nlohmann::json& value) {
    Channel channel;
    if (auto refused = reader::read_channel(value, channel)) return std::unexpected(std::move(*refused));
    return channel;
}

std::expected<std::size_t, std::string> match_channel_request_field(std::string_view key) {
    for (std::size_t i = 0; i < request_fields.size(); ++i)
        if (request_fields[i] == key) return i;
    return std::unexpected(reader::unknown_field(key, request_fields));
}

std::expected<ChannelRequest, std::string> read_channel_request(const nlohmann::json& value) {
    ChannelRequest request;
    if (auto refused = reader::read_channel_request(value, request)) return std::unexpected(std::move(*refused));
    return request;
}

bool is_absolute_dir(std::string_view dir) {
    const std::u8string bytes(dir.begin(), dir.end());
    // On Windows this asks for a drive or share prefix followed by a root, on Linux a leading slash.
    return std::filesystem::path(bytes).is_absolute();
}

Validation check_channel_request(const ChannelRequest& request) {
    if (auto valid = check_range_ms(request.manual_timeout_ms, max_manual_timeout_ms, "manualTimeoutMs"); !valid)
        return valid;
    if (auto valid = check_range_ms(request.timeout_ms, max_channel_timeout_ms, "timeoutMs"); !valid) return valid;
    if (auto valid = check_range_ms(request.copy_wait_ms, max_copy_wait_ms, "copyWaitMs"); !valid) return valid;

    const Channel& channel = request.channel;
    if (request.effective_mode() == DriveMode::fast) {
        const Evidence* target = channel.target();
        if (target && !target->ref && !(target->path && !target->path->empty())) {
            return std::unexpected(
                bad_request("fast kipte kanal hedefi ref ya da üst pencereden başlayan path taşımalı."));
        }
        if (request.ladder && std::ranges::find(*request.ladder, rung_manual) != request.ladder->end()) {
            return std::unexpected(bad_request("Elle adım (basamak 4) yalnız temkinli kipte."));
        }
    } else if (request.at) {
        return std::unexpected(bad_request("at yalnız fast kipte; temkinli kipte state kullanın."));
    }

    if (const auto* table = std::get_if<Channel::ClipboardTable>(&channel.value); table && table->click) {
        Action click;
        click.kind = ActionKind::click;
        click.target = table->target;
        click.offset_px = table->click->offset_px;
        if (auto valid = check_evidence_rules(click); !valid) return valid;
    }
    if (const auto* menu = std::get_if<Channel::MenuCopy>(&channel.value)) {
        const bool counted = !menu->items.empty() && menu->items.size() <= max_menu_items;
        if (!counted || std::ranges::any_of(menu->items, unicode::is_blank)) {
            return std::unexpected(bad_request("menuCopy items 1-5 boş olmayan menü öğesi adı olmalı."));
        }
    }
    if (request.ladder) {
        const auto& ladder = *request.ladder;
        const bool rungs_ok = !ladder.empty() && std::ranges::all_of(ladder, [](uint8_t rung) {
            return rung >= rung_message && rung <= rung_manual;
        });
        if (!rungs_ok) return std::unexpected(bad_request("clipboardTable ladder 2-4 arası basamaklardan oluşmalı."));
    }
    if (const auto* export_file = std::get_if<Channel::ExportFile>(&channel.value)) {
        if (export_file->dir.find('\0') != std::string::npos) {
            return std::unexpected(bad_request("exportFile dir NUL karakteri içeremez."));
        }
        if (!is_absolute_dir(export_file->dir))
            return std::unexpected(bad_request("exportFile dir mutlak yol olmalı."));
    }
    return {};
}

}  // namespace helvo::agent
