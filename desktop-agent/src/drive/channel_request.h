#pragma once
// The payload of drive.readChannel: which read channel runs (a table through the clipboard, one element's value,
// text through the context menu, or a file the application exports), on which target, with the settings it shares
// with a drive step. The readers follow the shared record rules of core/record_reader.h; like the step request,
// the record keeps absent numbers, mode and ladder absent, and the code that uses a field applies its default.
//
// check_channel_request holds the rules across fields, in the order the handler answers them.
//
// Pure functions; no shared state.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records.h"
#include "drive/drive_records.h"
#include "core/record_reader.h"
#include "drive/validate.h"

namespace helvo::agent {

inline constexpr uint64_t default_channel_timeout_ms = 10000;
inline constexpr uint64_t default_export_timeout_ms = 30000;
inline constexpr uint64_t default_copy_wait_ms = 1000;
inline constexpr uint64_t max_channel_timeout_ms = 120000;
inline constexpr uint64_t max_copy_wait_ms = 10000;
inline constexpr std::size_t max_menu_items = 5;

// In declaration order; the position is the kind's number.
enum class ChannelKind : uint8_t { clipboard_table, value_of, menu_copy, export_file };

// "clipboardTable", "valueOf", "menuCopy", "exportFile".
std::string_view channel_kind_name(ChannelKind kind);

// A click on the target before copying; no offset clicks its centre.
struct ClickFirst {
    std::optional<OffsetPx> offset_px;
    friend bool operator==(const ClickFirst&, const ClickFirst&) = default;
};

struct Channel {
    struct ClipboardTable {
        Evidence target;
        std::optional<ClickFirst> click;
        friend bool operator==(const ClipboardTable&, const ClipboardTable&) = default;
    };
    struct ValueOf {
        Evidence target;
        friend bool operator==(const ValueOf&, const ValueOf&) = default;
    };
    struct MenuCopy {
        Evidence target;
        std::vector<std::string> items;
        std::optional<OffsetPx> offset_px;  // none: the target's centre
        friend bool operator==(const MenuCopy&, const MenuCopy&) = default;
    };
    struct ExportFile {
        std::string dir;
        std::vector<std::string> extensions;  // empty accepts every file
        std::optional<uint64_t> not_before_ms;
        friend bool operator==(const ExportFile&, const ExportFile&) = default;
    };

    std::variant<ClipboardTable, ValueOf, MenuCopy, ExportFile> value;

    ChannelKind kind() const { return static_cast<ChannelKind>(value.index()); }
    // The element the channel reads from; none for exportFile.
    const Evidence* target() const;
    // clipboardTable and menuCopy save and restore the user's clipboard.
    bool uses_clipboard() const { return kind() == ChannelKind::clipboard_table || kind() == ChannelKind::menu_copy; }
    friend bool operator==(const Channel&, const Channel&) = default;
};

struct ChannelRequest {
    Channel channel;
    std::optional<StateMatch> state;
    std::optional<DriveMode> mode;
    std::optional<AtState> at;
    bool allow_clipboard = false;
    bool allow_input = false;
    std::optional<std::vector<uint8_t>> ladder;
    Policy policy;
    std::optional<std::string> instruction;
    std::optional<uint64_t> manual_timeout_ms;
    std::optional<uint64_t> timeout_ms;
    std::optional<uint64_t> copy_wait_ms;

    DriveMode effective_mode() const { return mode.value_or(DriveMode::careful); }
    friend bool operator==(const ChannelRequest&, const ChannelRequest&) = default;
};

std::expected<Channel, std::string> read_channel(const nlohmann::json& value);
// The field's position 0..11 in declaration order, or the refusal naming the twelve keys.
std::expected<std::size_t, std::string> match_channel_request_field(std::string_view key);
std::expected<ChannelRequest, std::string> read_channel_request(const nlohmann::json& value);

// The rules across fields, first broken one answers (BAD_REQUEST): the three time ranges; in fast mode a target
// with ref or path and no manual rung, in careful mode no `at`; the click first as a click action on the target;
// menuCopy's 1 to 5 non-blank items; a given ladder non-empty of rungs 2 to 4; exportFile's dir absolute.
Validation check_channel_request(const ChannelRequest& request);

// An absolute path by the rules of the platform the agent runs on.
bool is_absolute_dir(std::string_view dir);

namespace reader {

Refusal read_channel(const nlohmann::json& value, Channel& out);
// null gives absent; {} or [] clicks the centre.
Refusal read_click_first(const nlohmann::json& value, std::optional<ClickFirst>& out);
Refusal read_channel_request(const nlohmann::json& value, ChannelRequest& out);

}  // namespace reader

}  // namespace helvo::agent
