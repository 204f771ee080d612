#include "backend/windows/drive/element_actions.h"

#include <windows.h>
#include <oleauto.h>

#include "core/tree_helpers.h"
#include "backend/windows/drive/window_messages.h"
#include "backend/windows/logic/drive_rules.h"
#include "backend/windows/logic/errors.h"
#include "backend/windows/uia_pattern_interfaces.h"
#include "core/wiped_text.h"
#include "common/utf8.h"

namespace helvo::agent::win {

namespace {

IUIAutomationElement* raw(const ElementHandle& element) { return static_cast<IUIAutomationElement*>(element.get()); }
HWND to_hwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
WindowHandle from_hwnd(HWND window) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window)); }

AgentError uia_error(HRESULT hr) { return map_uia_error(static_cast<std::uint32_t>(hr)); }

// A pattern that cannot be obtained: a vanished element stays ELEMENT_GONE, anything else means the element does
// not offer this way.
AgentError action_error(HRESULT hr, std::string_view way) {
    if (FAILED(hr)) {
        AgentError mapped = uia_error(hr);
        if (mapped.code == ErrorCode::ElementGone) return mapped;
    }
    return unsupported_way_error(way);
}

std::expected<void, AgentError> checked(HRESULT hr) {
    if (FAILED(hr)) return std::unexpected(uia_error(hr));
    return {};
}

template <class Pattern>
std::expected<ComPtr<Pattern>, AgentError> pattern_of(IUIAutomationElement* element, PATTERNID id, REFIID iid,
                                                      std::string_view way) {
    ComPtr<Pattern> pattern;
    const HRESULT hr = element->GetCurrentPatternAs(id, iid, pattern.put_void());
    if (FAILED(hr) || !pattern) return std::unexpected(action_error(hr, way));
    return pattern;
}

// A BSTR copy of a text that is wiped before it is freed.
class WipedBstr {
public:
    explicit WipedBstr(std::string_view text) {
        std::u16string units = utf8::to_utf16(text);
        value_ = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()), static_cast<UINT>(units.size()));
        drop_wiped_text(units);
    }
    WipedBstr(const WipedBstr&) = delete;
    WipedBstr& operator=(const WipedBstr&) = delete;
    ~WipedBstr() {
        if (!value_) return;
        wipe_memory(value_, SysStringByteLen(value_));
        SysFreeString(value_);
    }
    BSTR get() const { return value_; }

private:
    BSTR value_ = nullptr;
};

constexpr std::string_view msaa_proxy = "MSAA Proxy";

}  // namespace

std::optional<bool> ElementActions::same_element(const ElementHandle& a, const ElementHandle& b) {
    BOOL same = FALSE;
    if (FAILED(client_.automation->CompareElements(raw(a), raw(b), &same))) return std::nullopt;
    return same != FALSE;
}

bool ElementActions::is_on_screen(const ElementHandle& element) {
    BOOL offscreen = TRUE;
    if (FAILED(raw(element)->get_CurrentIsOffscreen(&offscreen)) || offscreen) return false;
    RECT r{};
    if (FAILED(raw(element)->get_CurrentBoundingRectangle(&r))) return false;
    return r.right - r.left >= 0 && r.bottom - r.top >= 0;
}

std::optional<ElementHandle> ElementActions::nearest_window_ancestor(const ElementHandle& element) {
    ElementSource& elements = desktop_.elements;
    ElementHandle current = element;
    for (std::size_t step = 0; step < element_ancestor_limit; ++step) {
        auto parent = elements.parent(current);
        if (!parent || elements.is_desktop(*parent).value_or(true)) return std::nullopt;
        if (elements.cached_window_handle(*parent) != 0) return parent;
        current = std::move(*parent);
    }
    return std::nullopt;
}

std::expected<WindowHandle, AgentError> ElementActions::element_window(std::uint32_t pid, std::string_view ref,
                                                                       std::string_view way) {
    auto element = resolve_ref(desktop_, pid, ref);
    if (!element) return std::unexpected(element.error());
    const WindowHandle window = desktop_.elements.cached_window_handle(*element);
    if (window == 0 || window_process(window) != pid) return std::unexpected(unsupported_way_error(way));
    return window;
}

std::expected<void, AgentError> ElementActions::act_by_pattern(std::uint32_t pid, std::string_view ref,
                                                               const PatternAction& action) {
    auto element = desktop_.refs.lookup(pid, ref);
    if (!element) return std::unexpected(element.error());
    IUIAutomationElement* e = raw(*element);
    using Kind = PatternAction::Kind;
    const std::string_view way = pattern_of_action(action.kind);
    switch (action.kind) {
        case Kind::invoke: {
            auto p = pattern_of<UiaInvokePattern>(e, UIA_InvokePatternId, iid_invoke_pattern, way);
            if (!p) return std::unexpected(p.error());
            return checked((*p)->Invoke());
        }
        case Kind::set_value: {
            auto p = pattern_of<IUIAutomationValuePattern>(e, UIA_ValuePatternId, IID_IUIAutomationValuePattern, way);
            if (!p) return std::unexpected(p.error());
            WipedBstr value(action.text);
            return checked((*p)->SetValue(value.get()));
        }
        case Kind::select: {
            auto p =
                pattern_of<UiaSelectionItemPattern>(e, UIA_SelectionItemPatternId, iid_selection_item_pattern, way);
            if (!p) return std::unexpected(p.error());
            return checked((*p)->Select());
        }
        case Kind::expand:
        case Kind::collapse: break;
    }
    const bool want_expanded = action.kind == Kind::expand;
    std::expected<void, AgentError> result;
    auto p = pattern_of<UiaExpandCollapsePattern>(e, UIA_ExpandCollapsePatternId, iid_expand_collapse_pattern, way);
    if (p)
        result = checked(want_expanded ? (*p)->Expand() : (*p)->Collapse());
    else
        result = std::unexpected(p.error());
    if (result || !legacy_fallback_applies(action.kind, result.error())) return result;

    // A classic outline item behind the MSAA proxy: its state bits tell whether its default action (a toggle)
    // is needed.
    UiaProperties live(e);
    const std::optional<std::string> description = live.live_provider_description();
    const std::optional<std::int32_t> role = live.live_legacy_role();
    const std::optional<std::uint32_t> state = live.live_legacy_state();
    if (!description || description->find(msaa_proxy) == std::string::npos || role != legacy_role_outline_item ||
        !state)
        return std::unexpected(unsupported_way_error("ExpandCollapse"));
    auto toggle = legacy_expand_toggle(*state, want_expanded);
    if (!toggle) return std::unexpected(toggle.error());
    if (!*toggle) return {};
    auto legacy = pattern_of<IUIAutomationLegacyIAccessiblePattern>(
        e, UIA_LegacyIAccessiblePatternId, IID_IUIAutomationLegacyIAccessiblePattern, "LegacyIAccessible");
    if (!legacy) return std::unexpected(legacy.error());
    return checked((*legacy)->DoDefaultAction());
}

std::expected<void, AgentError> ElementActions::bring_into_view(std::uint32_t pid, std::string_view ref) {
    auto element = desktop_.refs.lookup(pid, ref);
    if (!element) return std::unexpected(element.error());
    if (is_on_screen(*element)) return {};
    IUIAutomationElement* e = raw(*element);
    auto item = pattern_of<UiaScrollItemPattern>(e, UIA_ScrollItemPatternId, iid_scroll_item_pattern, "ScrollItem");
    if (item && SUCCEEDED((*item)->ScrollIntoView()) && is_on_screen(*element)) return {};

    ComPtr<IUIAutomationElement> parent_element;
    const HRESULT hr =
        client_.walker->GetParentElementBuildCache(e, client_.element_request.get(), parent_element.put());
    if (FAILED(hr) || !parent_element) return std::unexpected(action_error(hr, "ScrollItem"));
    IUIAutomationElement* parent_raw = parent_element.detach();
    ElementHandle parent(std::shared_ptr<void>(parent_raw, [](void* p) {
        if (p) static_cast<IUIAutomationElement*>(p)->Release();
    }));
    auto container = scroll_container(desktop_.elements, parent);
    if (!container) return std::unexpected(container.error());
    auto scroll = pattern_of<UiaScrollPattern>(raw(*container), UIA_ScrollPatternId, iid_scroll_pattern, "Scroll");
    if (!scroll) return std::unexpected(scroll.error());
    BOOL scrollable = FALSE;
    if (FAILED((*scroll)->get_CurrentVerticallyScrollable(&scrollable)) || !scrollable)
        return std::unexpected(unsupported_way_error("Scroll"));
    auto top = checked((*scroll)->SetScrollPercent(scroll_percent_unchanged, 0.0));
    if (!top) return top;
    UiaScrollPattern* s = scroll->get();
    const ElementHandle target = *element;
    return scroll_until_on_screen(
        ScrollCalls{[&] { return is_on_screen(target); },
                    [&]() -> std::optional<double> {
                        double percent = 0;
                        if (FAILED(s->get_CurrentVerticalScrollPercent(&percent))) return std::nullopt;
                        return percent;
                    },
                    [&] { return checked(s->Scroll(scroll_amount_none, scroll_amount_large_increment)); }});
}

std::expected<void, AgentError> ElementActions::close_window(std::uint32_t pid, std::string_view ref) {
    auto element = desktop_.refs.lookup(pid, ref);
    if (!element) return std::unexpected(element.error());
    auto pattern = pattern_of<IUIAutomationWindowPattern>(raw(*element), UIA_WindowPatternId,
                                                          IID_IUIAutomationWindowPattern, "WM_CLOSE");
    if (pattern && SUCCEEDED((*pattern)->Close())) return {};
    auto window = element_window(pid, ref, "WM_CLOSE");
    if (!window) return std::unexpected(window.error());
    if (!post_messages(*window, {PostedMessage{wm_close, 0, 0}}))
        return std::unexpected(unsupported_way_error("WM_CLOSE"));
    return {};
}

std::expected<void, AgentError> ElementActions::post_click(std::uint32_t pid, std::string_view ref) {
    constexpr std::string_view way = "PostMessage";
    auto window = element_window(pid, ref, way);
    if (!window) return std::unexpected(window.error());
    auto element = desktop_.refs.lookup(pid, ref);
    if (!element) return std::unexpected(element.error());
    RECT r{};
    if (FAILED(raw(*element)->get_CurrentBoundingRectangle(&r))) return std::unexpected(unsupported_way_error(way));
    auto point = click_point(PixelRect{r.left, r.top, r.right - r.left, r.bottom - r.top}, std::nullopt);
    if (!point) return std::unexpected(unsupported_way_error(way));
    auto client = to_client(*window, *point);
    if (!client) return std::unexpected(unsupported_way_error(way));
    if (!post_messages(*window, click_messages(ClickKind::click, *client, *point, *window)))
        return std::unexpected(unsupported_way_error(way));
    return {};
}

std::expected<void, AgentError> ElementActions::post_click_at(std::uint32_t pid, std::string_view ref, ClickKind kind,
                                                              std::optional<OffsetPx> offset) {
    const std::string_view way = click_kind_name(kind);
    auto element = resolve_ref(desktop_, pid, ref);
    if (!element) return std::unexpected(element.error());
    const ElementProps props = desktop_.elements.props(*element, LegacyRead::none);
    auto point = click_point(props.bounds, offset);
    if (!point) {
        if (point.error() == ClickPointRefusal::offset_outside) return std::unexpected(offset_outside_error());
        return std::unexpected(unsupported_way_error(way));
    }
    WindowHandle window = props.window_handle;
    if (window == 0) {
        const WindowHandle under = from_hwnd(WindowFromPoint(POINT{point->x, point->y}));
        if (under == 0 || window_process(under) != pid) return std::unexpected(unsupported_way_error(way));
        auto ancestor = nearest_window_ancestor(*element);
        if (!ancestor) return std::unexpected(unsupported_way_error(way));
        const WindowHandle own = desktop_.elements.cached_window_handle(*ancestor);
        if (own != under && !IsChild(to_hwnd(own), to_hwnd(under))) return std::unexpected(unsupported_way_error(way));
        window = under;
    }
    if (window_process(window) != pid) return std::unexpected(unsupported_way_error(way));
    auto client = to_client(window, *point);
    if (!client) return std::unexpected(unsupported_way_error(way));
    if (!post_messages(window, click_messages(kind, *client, *point, window)))
        return std::unexpected(unsupported_way_error(way));
    return {};
}

std::expected<bool, AgentError> ElementActions::point_hits_target(std::uint32_t pid, std::string_view ref,
                                                                  std::optional<OffsetPx> offset) {
    auto element = resolve_ref(desktop_, pid, ref);
    if (!element) return std::unexpected(element.error());
    const ElementProps props = desktop_.elements.props(*element, LegacyRead::none);
    auto point = click_point(props.bounds, offset);
    if (!point) {
        if (point.error() == ClickPointRefusal::offset_outside) return std::unexpected(offset_outside_error());
        return false;
    }
    auto found = desktop_.elements.at_point(point->x, point->y);
    if (!found) return std::unexpected(found.error());
    if (desktop_.elements.cached_pid(*found) != pid) return false;
    const ElementHandle target = *element;
    return climb_finds_target(desktop_.elements, *found, hit_test_comparisons,
                              [&](const ElementHandle& candidate) { return same_element(candidate, target); });
}

std::expected<void, AgentError> ElementActions::post_set_text(std::uint32_t pid, std::string_view ref,
                                                              std::string_view text) {
    auto window = element_window(pid, ref, "WM_SETTEXT");
    if (!window) return std::unexpected(window.error());
    return send_set_text(*window, text);
}

std::expected<std::optional<std::string>, AgentError> ElementActions::read_value_pattern(std::uint32_t pid,
                                                                                         std::string_view ref) {
    auto element = desktop_.refs.lookup(pid, ref);
    if (!element) return std::unexpected(element.error());
    auto p = pattern_of<IUIAutomationValuePattern>(raw(*element), UIA_ValuePatternId, IID_IUIAutomationValuePattern,
                                                   "Value");
    if (!p) return std::unexpected(p.error());
    Bstr value;
    const HRESULT hr = (*p)->get_CurrentValue(value.put());
    if (FAILED(hr)) return std::unexpected(uia_error(hr));
    return std::optional<std::string>(value.utf8());
}

std::expected<std::string, AgentError> ElementActions::send_get_text(std::uint32_t pid, std::string_view ref) {
    auto window = element_window(pid, ref, "WM_GETTEXT");
    if (!window) return std::unexpected(window.error());
    std::optional<std::string> text = read_window_text(*window);
    if (!text) return std::unexpected(unresponsive_error());
    return std::move(*text);
}

std::expected<void, AgentError> ElementActions::set_focus(std::uint32_t pid, std::string_view ref) {
    auto element = desktop_.refs.lookup(pid, ref);
    if (!element) return std::unexpected(element.error());
    return checked(raw(*element)->SetFocus());
}

std::expected<void, AgentError> ElementActions::send_mouse_click(const InputWatch& watch, std::uint32_t pid,
                                                                 std::string_view ref, ClickKind kind,
                                                                 std::optional<OffsetPx> offset) {
    if (!watch.running()) return std::unexpected(AgentError::make(ErrorCode::Internal, watcher_off_mouse_message));
    auto element = resolve_ref(desktop_, pid, ref);
    if (!element) return std::unexpected(element.error());
    const ElementProps props = desktop_.elements.props(*element, LegacyRead::none);
    auto point = click_point(props.bounds, offset);
    if (!point) {
        if (point.error() == ClickPointRefusal::offset_outside) return std::unexpected(offset_outside_error());
        return std::unexpected(unsupported_way_error(click_kind_name(kind)));
    }
    return send_mouse_inputs(*point, kind);
}

std::expected<KeyboardFocus, AgentError> ElementActions::keyboard_focus_in_target(std::uint32_t pid,
                                                                                  std::string_view ref) {
    auto element = desktop_.refs.lookup(pid, ref);
    if (!element) return std::unexpected(element.error());
    KeyboardFocus focus;
    focus.foreground_in_target = foreground_in_target(desktop_.windows, pid);
    auto focused = desktop_.elements.focused();
    if (focused) {
        const ElementHandle target = *element;
        focus.focus_in_element =
            climb_finds_target(desktop_.elements, *focused, focus_climb_comparisons,
                               [&](const ElementHandle& candidate) { return same_element(candidate, target); });
    }
    return focus;
}

std::expected<std::vector<MessageProbeResult>, AgentError> ElementActions::probe_window_message(
    std::uint32_t pid, std::string_view ref, const std::vector<ProbeMessage>& messages) {
    auto element = resolve_ref(desktop_, pid, ref);
    if (!element) return std::unexpected(element.error());
    return probe_window(desktop_.elements.cached_window_handle(*element), pid, messages);
}

std::expected<void, AgentError> ElementActions::send_copy_message(std::uint32_t pid, std::string_view ref) {
    auto window = element_window(pid, ref, "WM_COPY");
    if (!window) return std::unexpected(window.error());
    (void)send_copy(*window);  // the caller watches the sequence number
    return {};
}

}  // namespace helvo::agent::win
