#include "backend/windows/logic/drive_rules.h"

#include <algorithm>

#include "common/utf8.h"

namespace helvo::agent::win {

AgentError offset_outside_error() { return AgentError::make(ErrorCode::BadRequest, offset_outside_message); }
AgentError unresponsive_error() { return AgentError::make(ErrorCode::Timeout, unresponsive_message); }

std::expected<ScreenPoint, ClickPointRefusal> click_point(const std::optional<PixelRect>& bounds,
                                                          const std::optional<OffsetPx>& offset) {
    if (!bounds || bounds->width <= 0 || bounds->height <= 0) return std::unexpected(ClickPointRefusal::no_rectangle);
    if (!offset) return ScreenPoint{bounds->left + bounds->width / 2, bounds->top + bounds->height / 2};
    if (offset->x < 0 || offset->x >= bounds->width || offset->y < 0 || offset->y >= bounds->height)
        return std::unexpected(ClickPointRefusal::offset_outside);
    // Both sums stay inside the rectangle, whose right and bottom edges the platform gave as 32-bit numbers.
    return ScreenPoint{bounds->left + offset->x, bounds->top + offset->y};
}

std::uint64_t pack_point(ScreenPoint point) {
    const auto x = static_cast<std::uint32_t>(point.x) & 0xFFFFu;
    const auto y = static_cast<std::uint32_t>(point.y) & 0xFFFFu;
    return static_cast<std::uint64_t>(x | (y << 16));
}

std::vector<PostedMessage> click_messages(ClickKind kind, ScreenPoint client, ScreenPoint screen,
                                          std::uint64_t window) {
    const std::uint64_t at = pack_point(client);
    switch (kind) {
        case ClickKind::click: return {{wm_lbuttondown, 1, at}, {wm_lbuttonup, 0, at}};
        case ClickKind::double_click:
            return {{wm_lbuttondown, 1, at}, {wm_lbuttonup, 0, at}, {wm_lbuttondblclk, 1, at}, {wm_lbuttonup, 0, at}};
        case ClickKind::right_click:
            return {{wm_rbuttondown, 2, at}, {wm_rbuttonup, 0, at}, {wm_contextmenu, window, pack_point(screen)}};
    }
    return {};
}

std::vector<std::uint32_t> mouse_input_flags(ClickKind kind) {
    switch (kind) {
        case ClickKind::click: return {mouseeventf_leftdown, mouseeventf_leftup};
        case ClickKind::double_click:
            return {mouseeventf_leftdown, mouseeventf_leftup, mouseeventf_leftdown, mouseeventf_leftup};
        case ClickKind::right_click: return {mouseeventf_rightdown, mouseeventf_rightup};
    }
    return {};
}

namespace {

std::vector<KeyInput> chord(std::uint16_t modifier, std::uint16_t key) {
    return {{modifier, 0, 0}, {key, 0, 0}, {key, 0, keyeventf_keyup}, {modifier, 0, keyeventf_keyup}};
}

std::vector<KeyInput> plain(std::uint16_t key) { return {{key, 0, 0}, {key, 0, keyeventf_keyup}}; }

std::vector<KeyInput> extended(std::uint16_t key) {
    return {{key, 0, keyeventf_extendedkey}, {key, 0, keyeventf_extendedkey | keyeventf_keyup}};
}

}  // namespace

std::vector<KeyInput> key_inputs(const KeyStroke& key) {
    using K = KeyStroke::Kind;
    switch (key.kind) {
        case K::enter: return plain(0x0D);
        case K::ctrl_a: return chord(0x11, 0x41);
        case K::ctrl_c: return chord(0x11, 0x43);
        case K::up: return extended(0x26);
        case K::down: return extended(0x28);
        case K::left: return extended(0x25);
        case K::right: return extended(0x27);
        case K::home: return extended(0x24);
        case K::end: return extended(0x23);
        case K::page_up: return extended(0x21);
        case K::page_down: return extended(0x22);
        case K::character: break;
    }
    std::vector<std::uint16_t> units;
    const char32_t c = key.character;
    if (c > 0xFFFF && c <= 0x10FFFF) {
        const char32_t v = c - 0x10000;
        units = {static_cast<std::uint16_t>(0xD800 + (v >> 10)), static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF))};
    } else {
        units = {static_cast<std::uint16_t>(c <= 0xFFFF ? c : 0xFFFD)};
    }
    std::vector<KeyInput> inputs;
    for (std::uint16_t unit : units) {
        inputs.push_back({0, unit, keyeventf_unicode});
        inputs.push_back({0, unit, keyeventf_unicode | keyeventf_keyup});
    }
    return inputs;
}

std::size_t window_text_buffer_units(std::uint64_t length) {
    return static_cast<std::size_t>(length < window_text_limit ? length + 1 : window_text_limit + 1);
}

std::string decode_window_text(std::u16string_view buffer, std::uint64_t reported) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(reported, buffer.size()));
    return utf8::from_utf16(buffer.substr(0, n));
}

bool climb_finds_target(ElementSource& elements, const ElementHandle& start, std::size_t limit,
                        const SameAsTarget& same_as_target) {
    ElementHandle current = start;
    for (std::size_t compared = 0; compared < limit; ++compared) {
        if (same_as_target(current).value_or(false)) return true;
        if (compared + 1 == limit) break;
        auto parent = elements.parent(current);
        if (!parent) return false;
        const std::optional<bool> root = elements.is_desktop(*parent);
        if (!root || *root) return false;
        current = std::move(*parent);
    }
    return false;
}

std::expected<ElementHandle, AgentError> scroll_container(ElementSource& elements, const ElementHandle& parent) {
    ElementHandle current = parent;
    for (std::size_t examined = 0; examined < scroll_container_ancestors; ++examined) {
        const std::optional<std::int32_t> type = elements.cached_control_type(current);
        if (type == control_type_list || type == control_type_tree) return current;
        auto next = elements.parent_or_error(current);
        if (!next) {
            // A vanished element stays ELEMENT_GONE; any other failed step means this way cannot be taken.
            if (next.error().code == ErrorCode::ElementGone) return std::unexpected(std::move(next.error()));
            return std::unexpected(unsupported_way_error("ScrollItem"));
        }
        current = std::move(*next);
    }
    return current;
}

std::expected<void, AgentError> scroll_until_on_screen(const ScrollCalls& calls) {
    for (std::size_t step = 0; step < scroll_steps; ++step) {
        if (calls.on_screen()) return {};
        const std::optional<double> percent = calls.vertical_percent();
        if (!percent || *percent >= 100.0) break;
        auto scrolled = calls.scroll_down();
        if (!scrolled) return scrolled;
    }
    if (calls.on_screen()) return {};
    return std::unexpected(unsupported_way_error("Scroll"));
}

bool legacy_fallback_applies(PatternAction::Kind kind, const AgentError& pattern_error) {
    return (kind == PatternAction::Kind::expand || kind == PatternAction::Kind::collapse) &&
           pattern_error.code == ErrorCode::UnsupportedAction;
}

}  // namespace helvo::agent::win
