#pragma once
// The clipboard work of the Windows backend as logic over one narrow port: saving the user's clipboard in full
// (or not at all), writing it back only when nobody touched the clipboard since, reading the target's text and the
// clipboard's shape, and the copy probe. The Win32 calls stand behind ClipboardPort; the tests script a clipboard.
//
// Every copy of clipboard data held here is wiped before its memory is released.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "core/errors.h"

namespace helvo::agent::win {

inline constexpr std::uint32_t cf_bitmap = 2;
inline constexpr std::uint32_t cf_metafilepict = 3;
inline constexpr std::uint32_t cf_dib = 8;
inline constexpr std::uint32_t cf_palette = 9;
inline constexpr std::uint32_t cf_unicodetext = 13;
inline constexpr std::uint32_t cf_enhmetafile = 14;
inline constexpr std::uint32_t cf_dibv5 = 17;

inline constexpr int open_tries_default = 25;
inline constexpr int open_tries_shape = 10;
inline constexpr int open_tries_restore = 100;
inline constexpr int open_try_pause_ms = 20;
inline constexpr std::size_t shape_format_limit = 64;
inline constexpr std::size_t clipboard_text_limit = 0x4000000;  // UTF-16 units of read_clipboard_text
inline constexpr int copy_poll_ms = 50;
inline constexpr std::chrono::milliseconds copy_wait{3000};

inline constexpr std::string_view clipboard_busy_message =
    "Pano şu an kullanılamıyor (başka bir pano işi sürüyor ya da içerik güvenle yedeklenemiyor).";
inline constexpr std::string_view probe_busy_message = "Pano şu an başka bir yoklamada; tekrar denenebilir.";
inline constexpr std::string_view shape_open_failed_message = "Pano açılamadı; başka bir uygulama kullanıyor olabilir.";
inline constexpr std::string_view no_backup_message = "Pano yedeği yok.";

// "CF_TEXT" ... "CF_DIBV5" for the ids 1 to 17; else the registered name when there is one; else "0x" and the id
// in at least four upper-case hexadecimal digits.
std::string clipboard_format_name(std::uint32_t id, std::string_view registered_name);

// Formats whose data cannot be saved and written back faithfully; the bitmap and palette handles only when no
// device-independent bitmap stands beside them (which then carries the picture).
bool is_unsafe_format(std::uint32_t id, bool dib_present);

// Clipboard history or the cloud clipboard is on: the user value is 1 and the policy value, when set, is not 0.
// Unreadable values are missing ones.
struct ClipboardHistoryValues {
    std::optional<std::uint32_t> enable_history;      // HKCU ...\Clipboard EnableClipboardHistory
    std::optional<std::uint32_t> allow_history;       // policy AllowClipboardHistory
    std::optional<std::uint32_t> enable_cloud;        // HKCU ...\Clipboard EnableCloudClipboard
    std::optional<std::uint32_t> allow_cross_device;  // policy AllowCrossDeviceClipboard
};
bool clipboard_history_decision(const ClipboardHistoryValues& values);

// A restore writes only onto the clipboard the target left: the sequence number unchanged and the owner in it.
bool restore_allowed(std::uint32_t current_sequence, std::uint32_t expected_sequence,
                     std::optional<std::uint32_t> owner_pid, std::uint32_t target_pid);

// One saved format and the saved clipboard. Move-only; the bytes are wiped whichever way the backup ends.
struct SavedFormat {
    std::uint32_t id = 0;
    std::vector<unsigned char> bytes;
};
class ClipboardBackup {
public:
    ClipboardBackup() = default;
    ClipboardBackup(ClipboardBackup&& other) noexcept;
    ClipboardBackup& operator=(ClipboardBackup&& other) noexcept;
    ClipboardBackup(const ClipboardBackup&) = delete;
    ClipboardBackup& operator=(const ClipboardBackup&) = delete;
    ~ClipboardBackup() { wipe(); }

    void add(std::uint32_t id, std::vector<unsigned char> bytes);
    const std::vector<SavedFormat>& formats() const { return formats_; }
    void wipe();

private:
    std::vector<SavedFormat> formats_;
};

// The clipboard calls. Each port belongs to one thread (the clipboard is opened for that thread, with the port's
// own message window as owner when it has one).
class ClipboardPort {
public:
    virtual ~ClipboardPort() = default;
    // The thread's message-only window, made once; false when it cannot be made.
    virtual bool make_window() = 0;
    // One try at opening; with the port's window as owner when it made one.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual std::uint32_t sequence() = 0;
    // None without an owner window; the owner window's process id otherwise (0 when it cannot be read).
    virtual std::optional<std::uint32_t> owner_pid() = 0;
    // The clipboard must be open for the calls below.
    virtual std::vector<std::uint32_t> format_ids() = 0;
    // "" when the id has no readable registered name.
    virtual std::string registered_name(std::uint32_t id) = 0;
    // A copy of the format's data; none when the handle is missing or its memory cannot be locked.
    virtual std::optional<std::vector<unsigned char>> format_bytes(std::uint32_t id) = 0;
    // The Unicode text up to its first zero unit or the end of its block, at most `max_units`; none when there is
    // no such format or it cannot be locked.
    virtual std::optional<std::u16string> unicode_text(std::size_t max_units) = 0;
    // Empties the clipboard and puts the formats on it; failures of single formats are passed over.
    virtual void replace_content(const std::vector<SavedFormat>& formats) = 0;
    virtual void pause(std::chrono::milliseconds time) = 0;
    virtual std::chrono::steady_clock::time_point now() = 0;
};

// Up to `tries` tries, 20 ms apart.
bool open_clipboard_retrying(ClipboardPort& port, int tries);

// The whole open clipboard in enumeration order, without the bitmap and palette handles beside a DIB; none when a
// format is unsafe or its data cannot be read, so that a backup is never partial.
std::optional<ClipboardBackup> save_clipboard_formats(ClipboardPort& port);

// The clipboard text decoded (U+FFFD for unpaired surrogates), the UTF-16 copy wiped; none without text.
std::optional<std::string> read_unicode_text(ClipboardPort& port, std::size_t max_units);

// The clipboard's shape for the target process (the caller builds the reply), under one try of `lock`.
std::expected<ClipboardReading, AgentError> read_clipboard_shape(ClipboardPort& port, std::mutex& lock,
                                                                 std::uint32_t pid);

// Saves the clipboard into `slot` (replacing what it held only on success); gives the sequence number.
std::expected<std::uint32_t, AgentError> backup_clipboard(ClipboardPort& port, std::optional<ClipboardBackup>& slot);

std::expected<ClipboardText, AgentError> read_clipboard_text(ClipboardPort& port, std::uint32_t pid);

// The restore thread's work: writes the backup back when the clipboard is still as the target left it. The
// backup is wiped in every case.
bool restore_clipboard_content(ClipboardPort& port, ClipboardBackup backup, std::uint32_t expected_sequence,
                               std::uint32_t pid);

// The copy probe: saves the clipboard, has the window copy (send_copy gives whether it answered within the
// time-out), measures what it copied and puts the user's content back. Runs on its own thread.
MessageProbeResult run_copy_probe(ClipboardPort& port, std::mutex& lock, std::uint32_t pid,
                                  const std::function<bool()>& send_copy);

}  // namespace helvo::agent::win
