#pragma once
// The decisions behind the Windows backend's actions and real input, as plain values the Win32 layer copies into
// its calls: where a click lands, how a point travels in a message, which messages and input records a click or a
// key becomes, how much window text is read, and the bounded climbs and scrolls over the element tree.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "core/tree_helpers.h"
#include "backend/windows/logic/element_source.h"
#include "core/errors.h"

namespace helvo::agent::win {

inline constexpr std::string_view offset_outside_message = "offsetPx hedefin sınırları dışında.";
inline constexpr std::string_view unresponsive_message =
    "Hedef uygulama 1000 ms içinde yanıt vermedi. Uygulama meşgul ya da donmuş olabilir.";
inline constexpr std::uint32_t message_timeout_ms = 1000;

// The bounds of the walks.
inline constexpr std::size_t hit_test_comparisons = 8;      // the element under the point and 7 ancestors
inline constexpr std::size_t focus_climb_comparisons = 40;  // the focused element and 39 ancestors
inline constexpr std::size_t scroll_container_ancestors = 12;
inline constexpr std::size_t scroll_steps = 200;

inline constexpr std::int32_t control_type_list = 50008;
inline constexpr std::int32_t control_type_tree = 50023;

AgentError offset_outside_error();
AgentError unresponsive_error();

// ---- click points and messages ----

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

enum class ClickPointRefusal : std::uint8_t { no_rectangle, offset_outside };

// The centre of a usable rectangle (width and height above 0, integer halves), or the offset point when
// 0 <= x < width and 0 <= y < height. The rectangle is checked before the offset.
std::expected<ScreenPoint, ClickPointRefusal> click_point(const std::optional<PixelRect>& bounds,
                                                          const std::optional<OffsetPx>& offset);

// lParam of a point: low 16 bits x, high 16 bits y, each cut to 16 bits.
std::uint64_t pack_point(ScreenPoint point);

inline constexpr std::uint32_t wm_close = 0x0010;
inline constexpr std::uint32_t wm_settext = 0x000C;
inline constexpr std::uint32_t wm_gettext = 0x000D;
inline constexpr std::uint32_t wm_gettextlength = 0x000E;
inline constexpr std::uint32_t wm_contextmenu = 0x007B;
inline constexpr std::uint32_t wm_lbuttondown = 0x0201;
inline constexpr std::uint32_t wm_lbuttonup = 0x0202;
inline constexpr std::uint32_t wm_lbuttondblclk = 0x0203;
inline constexpr std::uint32_t wm_rbuttondown = 0x0204;
inline constexpr std::uint32_t wm_rbuttonup = 0x0205;
inline constexpr std::uint32_t wm_copy = 0x0301;

struct PostedMessage {
    std::uint32_t message = 0;
    std::uint64_t wparam = 0;
    std::uint64_t lparam = 0;
    friend bool operator==(const PostedMessage&, const PostedMessage&) = default;
};

// The messages a click of the kind posts, in order: the client point packed into each, except the context-menu
// message of a right click, which carries the window and the screen point.
std::vector<PostedMessage> click_messages(ClickKind kind, ScreenPoint client, ScreenPoint screen, std::uint64_t window);

// ---- real input ----

inline constexpr std::uint32_t mouseeventf_leftdown = 0x0002;
inline constexpr std::uint32_t mouseeventf_leftup = 0x0004;
inline constexpr std::uint32_t mouseeventf_rightdown = 0x0008;
inline constexpr std::uint32_t mouseeventf_rightup = 0x0010;

// The flags of the mouse inputs of a click, one per input (no movement, no absolute position).
std::vector<std::uint32_t> mouse_input_flags(ClickKind kind);

inline constexpr std::uint32_t keyeventf_extendedkey = 0x0001;
inline constexpr std::uint32_t keyeventf_keyup = 0x0002;
inline constexpr std::uint32_t keyeventf_unicode = 0x0004;

// One keyboard input record.
struct KeyInput {
    std::uint16_t vk = 0;
    std::uint16_t scan = 0;
    std::uint32_t flags = 0;
    friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

// The keyboard inputs of one stroke, in sending order. A character goes as its UTF-16 units (high surrogate
// first), each pressed and released with the Unicode flag.
std::vector<KeyInput> key_inputs(const KeyStroke& key);

inline constexpr std::string_view watcher_off_mouse_message = "Girdi izleyicisi kapalıyken fare gönderilmez.";
inline constexpr std::string_view watcher_off_key_message = "Girdi izleyicisi kapalıyken tuş gönderilmez.";
inline constexpr std::string_view cursor_failed_message = "İmleç konumlanamadı.";
inline constexpr std::string_view mouse_input_failed_message = "Fare girdisi gönderilemedi.";
inline constexpr std::string_view key_input_failed_message =
    "Tuş gönderilemedi (hedef daha yüksek yetkiyle çalışıyor ya da güvenli masaüstü açık olabilir).";

// ---- window text ----

inline constexpr std::uint64_t window_text_limit = 0x100000;

// UTF-16 units to allocate for a window text of `length` units: length + 1 below 1 Mi, else 1 Mi + 1.
std::size_t window_text_buffer_units(std::uint64_t length);

// The units the window reported copying, at most the buffer's, decoded with U+FFFD for unpaired surrogates.
std::string decode_window_text(std::u16string_view buffer, std::uint64_t reported);

// ---- climbs over the tree ----

// Compares an element with the target: none when the comparison fails.
using SameAsTarget = std::function<std::optional<bool>(const ElementHandle&)>;

// Whether the target is `start` or one of its first ancestors: `limit` elements are compared with it, walking
// up through raw-view parents. Reaching the desktop, a failed parent step or a failed comparison with the desktop
// ends with false; a failed comparison with the target counts as not equal.
bool climb_finds_target(ElementSource& elements, const ElementHandle& start, std::size_t limit,
                        const SameAsTarget& same_as_target);

// The container to scroll for an element whose raw-view parent is `parent`: the first List or Tree among the
// parent and the ancestors after it, at most 12 examined; when none is, the 13th, whatever its type. A failed
// parent step: ELEMENT_GONE when the element has gone, else UNSUPPORTED_ACTION "ScrollItem".
std::expected<ElementHandle, AgentError> scroll_container(ElementSource& elements, const ElementHandle& parent);

// The scroll steps after the container was scrolled to the top: until the element is on screen, at most 200
// steps, each reading the vertical percent (unreadable or at least 100 ends the steps) before scrolling one large
// increment. A failed step ends with its error; after the steps one more on-screen check decides, and an element
// still off screen is UNSUPPORTED_ACTION "Scroll".
struct ScrollCalls {
    std::function<bool()> on_screen;
    std::function<std::optional<double>()> vertical_percent;
    std::function<std::expected<void, AgentError>()> scroll_down;
};
std::expected<void, AgentError> scroll_until_on_screen(const ScrollCalls& calls);

// Whether an outline item needs the legacy fallback at all: only when the pattern way answered
// UNSUPPORTED_ACTION.
bool legacy_fallback_applies(PatternAction::Kind kind, const AgentError& pattern_error);

}  // namespace helvo::agent::win
