#include "backend/windows/logic/event_rules.h"

namespace helvo::agent::win {

std::vector<HookRange> hook_ranges(const WatchFilter& filter) {
    std::vector<HookRange> ranges;
    if (filter.windows || filter.menus) ranges.push_back({event_system_foreground, event_system_menupopupend});
    if (filter.windows || filter.focus || filter.tree) ranges.push_back({event_object_create, event_object_focus});
    if (filter.values) ranges.push_back({event_object_namechange, event_object_valuechange});
    return ranges;
}

std::optional<MouseButton> raw_mouse_button(std::uint16_t button_flags) {
    if (button_flags & 0x0001) return MouseButton::left;
    if (button_flags & 0x0004) return MouseButton::right;
    if (button_flags & 0x0010) return MouseButton::middle;
    return std::nullopt;
}

std::vector<DesktopEvent::Kind> WinEventMapper::on_event(EventWindowFacts& facts, std::uint32_t event,
                                                         WindowHandle window, std::int32_t object_id) {
    namespace de = desktop_event;
    std::vector<DesktopEvent::Kind> out;
    if (window != 0 && facts.window_pid(window) != pid_) return out;

    switch (event) {
        case event_system_foreground:
            if (filter_.windows) out.emplace_back(de::Foreground{window, facts.class_name(window)});
            return out;
        case event_system_menustart:
        case event_system_menuend:
        case event_system_menupopupstart:
        case event_system_menupopupend: {
            if (!filter_.menus) return out;
            const bool popup = event >= event_system_menupopupstart;
            const bool start = event == event_system_menustart || event == event_system_menupopupstart;
            if (start)
                out.emplace_back(de::MenuStart{popup});
            else
                out.emplace_back(de::MenuEnd{popup});
            return out;
        }
        case event_object_show:
            if (window != 0 && object_id == objid_window && facts.is_top_level(window)) {
                if (filter_.windows && !known_.contains(window)) {
                    std::string cls = facts.class_name(window);
                    known_[window] = cls;
                    out.emplace_back(de::WindowOpened{window, std::move(cls), facts.window_kind(window)});
                }
                if (filter_.tree) out.emplace_back(de::TreeChanged{});
                return out;
            }
            break;
        case event_object_destroy:
        case event_object_hide:
            if (window != 0 && object_id == objid_window) {
                auto known = known_.find(window);
                if (known != known_.end()) {
                    std::string cls = std::move(known->second);
                    known_.erase(known);
                    if (filter_.windows) out.emplace_back(de::WindowClosed{window, std::move(cls)});
                    if (filter_.tree) out.emplace_back(de::TreeChanged{});
                    return out;
                }
            }
            break;
        case event_object_create:
        case event_object_reorder: break;
        case event_object_focus:
            if (filter_.focus) out.emplace_back(de::Focus{window, facts.class_name(window)});
            return out;
        case event_object_namechange:
        case event_object_valuechange:
            if (filter_.values) out.emplace_back(de::TreeChanged{});
            return out;
        default: return out;
    }
    // Every other show, hide, destroy, create and reorder.
    if (filter_.tree) out.emplace_back(de::TreeChanged{});
    return out;
}

}  // namespace helvo::agent::win
