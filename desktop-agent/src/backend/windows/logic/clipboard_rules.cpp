#include "backend/windows/logic/clipboard_rules.h"

#include <array>

#include <fmt/format.h>

#include "core/wiped_text.h"
#include "common/utf8.h"
#include "core/logging.h"

namespace helvo::agent::win {

namespace {

constexpr std::string_view clipboard_log_target = "helvo_desktop_agent::backend::windows::clipboard";

constexpr std::array<std::string_view, 17> standard_names = {
    "CF_TEXT",        "CF_BITMAP",      "CF_METAFILEPICT", "CF_SYLK",    "CF_DIF",  "CF_TIFF",
    "CF_OEMTEXT",     "CF_DIB",         "CF_PALETTE",      "CF_PENDATA", "CF_RIFF", "CF_WAVE",
    "CF_UNICODETEXT", "CF_ENHMETAFILE", "CF_HDROP",        "CF_LOCALE",  "CF_DIBV5"};

AgentError busy_error() { return AgentError::make(ErrorCode::ClipboardBusy, clipboard_busy_message); }

// Closes the clipboard when it goes out of scope.
class OpenClipboard {
public:
    explicit OpenClipboard(ClipboardPort& port) : port_(port) {}
    OpenClipboard(const OpenClipboard&) = delete;
    OpenClipboard& operator=(const OpenClipboard&) = delete;
    ~OpenClipboard() { port_.close(); }

private:
    ClipboardPort& port_;
};

}  // namespace

std::string clipboard_format_name(std::uint32_t id, std::string_view registered_name) {
    if (id >= 1 && id <= standard_names.size()) return std::string(standard_names[id - 1]);
    if (!registered_name.empty()) return std::string(registered_name);
    return fmt::format("0x{:04X}", id);
}

bool is_unsafe_format(std::uint32_t id, bool dib_present) {
    switch (id) {
        case cf_metafilepict:
        case cf_enhmetafile:
        case 0x80:  // owner display
        case 0x82:  // display bitmap
        case 0x83:  // display metafile picture
        case 0x8E:  // display enhanced metafile
            return true;
        case cf_bitmap:
        case cf_palette: return !dib_present;
        default: return id >= 0x300 && id <= 0x3FF;  // private GDI object formats
    }
}

bool clipboard_history_decision(const ClipboardHistoryValues& v) {
    const bool history = v.enable_history == 1u && v.allow_history != 0u;
    const bool cloud = v.enable_cloud == 1u && v.allow_cross_device != 0u;
    return history || cloud;
}

bool restore_allowed(std::uint32_t current_sequence, std::uint32_t expected_sequence,
                     std::optional<std::uint32_t> owner_pid, std::uint32_t target_pid) {
    return current_sequence == expected_sequence && owner_pid == target_pid;
}

ClipboardBackup::ClipboardBackup(ClipboardBackup&& other) noexcept : formats_(std::move(other.formats_)) {
    other.formats_.clear();
}

ClipboardBackup& ClipboardBackup::operator=(ClipboardBackup&& other) noexcept {
    if (this != &other) {
        wipe();
        formats_ = std::move(other.formats_);
        other.formats_.clear();
    }
    return *this;
}

void ClipboardBackup::add(std::uint32_t id, std::vector<unsigned char> bytes) {
    formats_.push_back(SavedFormat{id, std::move(bytes)});
}

void ClipboardBackup::wipe() {
    for (SavedFormat& format : formats_) drop_wiped_text(format.bytes);
    formats_.clear();
}

bool open_clipboard_retrying(ClipboardPort& port, int tries) {
    for (int i = 0; i < tries; ++i) {
        if (port.open()) return true;
        port.pause(std::chrono::milliseconds(open_try_pause_ms));
    }
    return false;
}

std::optional<ClipboardBackup> save_clipboard_formats(ClipboardPort& port) {
    const std::vector<std::uint32_t> ids = port.format_ids();
    bool dib_present = false;
    for (std::uint32_t id : ids) dib_present = dib_present || id == cf_dib || id == cf_dibv5;
    ClipboardBackup backup;  // wiped on every early return
    for (std::uint32_t id : ids) {
        if (is_unsafe_format(id, dib_present)) return std::nullopt;
        if (id == cf_bitmap || id == cf_palette) continue;  // the DIB beside them carries the picture
        // Data that cannot be read would be lost by a restore: the save fails like an unsafe one.
        std::optional<std::vector<unsigned char>> bytes = port.format_bytes(id);
        if (!bytes) return std::nullopt;
        backup.add(id, std::move(*bytes));
    }
    return backup;
}

std::optional<std::string> read_unicode_text(ClipboardPort& port, std::size_t max_units) {
    std::optional<std::u16string> units = port.unicode_text(max_units);
    if (!units) return std::nullopt;
    std::string text = utf8::from_utf16(*units);
    drop_wiped_text(*units);
    return text;
}

std::expected<ClipboardReading, AgentError> read_clipboard_shape(ClipboardPort& port, std::mutex& lock,
                                                                 std::uint32_t pid) {
    std::unique_lock held(lock, std::try_to_lock);
    if (!held) return std::unexpected(AgentError::make(ErrorCode::Backend, probe_busy_message));

    ClipboardReading reading;
    reading.sequence = port.sequence();
    const std::optional<std::uint32_t> owner = port.owner_pid();
    if (!owner) return reading;
    if (*owner != pid) {
        // Another application's clipboard is never opened.
        reading.owner_pid = owner;
        return reading;
    }
    if (!open_clipboard_retrying(port, open_tries_shape))
        return std::unexpected(AgentError::make(ErrorCode::Backend, shape_open_failed_message));
    OpenClipboard opened(port);
    if (port.owner_pid() != pid) return reading;  // taken over while opening: nothing of it is read
    reading.owner_pid = pid;
    for (std::uint32_t id : port.format_ids()) {
        if (reading.formats.size() == shape_format_limit) break;
        reading.formats.push_back(clipboard_format_name(id, id > 17 ? port.registered_name(id) : std::string()));
    }
    std::optional<std::string> text = read_unicode_text(port, SIZE_MAX);
    if (text) {
        reading.text = table_shape_of_text(*text);
        reading.header = header_cells(*text);
        drop_wiped_text(text);
    }
    return reading;
}

std::expected<std::uint32_t, AgentError> backup_clipboard(ClipboardPort& port, std::optional<ClipboardBackup>& slot) {
    if (!open_clipboard_retrying(port, open_tries_default)) return std::unexpected(busy_error());
    std::optional<ClipboardBackup> saved;
    std::uint32_t sequence = 0;
    {
        OpenClipboard opened(port);
        saved = save_clipboard_formats(port);
        sequence = port.sequence();
    }
    if (!saved) return std::unexpected(busy_error());  // the backup held before stays
    slot = std::move(*saved);
    return sequence;
}

std::expected<ClipboardText, AgentError> read_clipboard_text(ClipboardPort& port, std::uint32_t pid) {
    if (!open_clipboard_retrying(port, open_tries_default)) return std::unexpected(busy_error());
    OpenClipboard opened(port);
    ClipboardText result;
    result.sequence = port.sequence();
    result.owner_is_target = port.owner_pid() == pid;
    if (result.owner_is_target) result.text = read_unicode_text(port, clipboard_text_limit);
    return result;
}

bool restore_clipboard_content(ClipboardPort& port, ClipboardBackup backup, std::uint32_t expected_sequence,
                               std::uint32_t pid) {
    if (!port.make_window()) return false;
    if (!open_clipboard_retrying(port, open_tries_restore)) {
        log_warn(clipboard_log_target, "pano açılamadı, kullanıcı panosu geri yazılamadı");
        return false;
    }
    OpenClipboard opened(port);
    if (!restore_allowed(port.sequence(), expected_sequence, port.owner_pid(), pid)) return false;
    port.replace_content(backup.formats());
    return true;
}

MessageProbeResult run_copy_probe(ClipboardPort& port, std::mutex& lock, std::uint32_t pid,
                                  const std::function<bool()>& send_copy) {
    const ProbeMessage message = ProbeMessage::wm_copy;
    std::unique_lock held(lock, std::try_to_lock);
    if (!held) return message_probe_failure(message, "clipboard-busy");
    if (!port.make_window()) return message_probe_failure(message, "clipboard-unsafe");
    if (!open_clipboard_retrying(port, open_tries_shape)) return message_probe_failure(message, "clipboard-busy");
    std::optional<ClipboardBackup> saved;
    {
        OpenClipboard opened(port);
        saved = save_clipboard_formats(port);
    }
    if (!saved) return message_probe_failure(message, "clipboard-unsafe");

    const std::uint32_t before = port.sequence();
    const bool answered = send_copy();
    if (!answered) {
        const auto deadline = port.now() + copy_wait;
        while (port.sequence() == before && port.now() < deadline) port.pause(std::chrono::milliseconds(copy_poll_ms));
    }
    if (port.sequence() == before) return message_probe_failure(message, answered ? "no-change" : "timeout");

    auto responded = [&](MessageProbeResult result, bool value) {
        result.responded = value;
        return result;
    };
    if (!open_clipboard_retrying(port, open_tries_restore)) {
        log_warn(clipboard_log_target, "WM_COPY sonrası pano açılamadı, kullanıcı panosu geri yazılamadı");
        return responded(message_probe_failure(message, "clipboard-busy"), answered);
    }
    OpenClipboard reopened(port);
    const std::optional<std::uint32_t> owner = port.owner_pid();
    if (owner && *owner != pid) return responded(message_probe_failure(message, "clipboard-changed"), answered);

    MessageProbeResult result = message_probe_failure(message, "timeout");
    if (answered) {
        std::optional<std::string> text = read_unicode_text(port, SIZE_MAX);
        if (text) {
            result = message_probe_text(message, *text);
            drop_wiped_text(text);
        } else {
            result = responded(message_probe_failure(message, "no-text"), true);
        }
    }
    port.replace_content(saved->formats());
    return result;
}

}  // namespace helvo::agent::win
