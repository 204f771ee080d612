#pragma once
// The element operations of the Windows backend that act through UI Automation patterns, window messages or real
// input aimed at an element. Each names its element by reference; the logic of points, messages, input records
// and bounded walks is in logic/drive_rules.
//
// Threading: the worker thread's, like the client and desktop it works on; no locks, no threads, no sleeping.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/backend.h"
#include "backend/windows/drive/input.h"
#include "backend/windows/logic/tree_reads.h"
#include "backend/windows/uia_elements.h"

namespace helvo::agent::win {

class ElementActions {
public:
    ElementActions(UiaDesktop desktop, const UiaClient& client) : desktop_(desktop), client_(client) {}

    std::expected<void, AgentError> act_by_pattern(std::uint32_t pid, std::string_view ref,
                                                   const PatternAction& action);
    std::expected<void, AgentError> bring_into_view(std::uint32_t pid, std::string_view ref);
    std::expected<void, AgentError> close_window(std::uint32_t pid, std::string_view ref);
    std::expected<void, AgentError> post_click(std::uint32_t pid, std::string_view ref);
    std::expected<void, AgentError> post_click_at(std::uint32_t pid, std::string_view ref, ClickKind kind,
                                                  std::optional<OffsetPx> offset);
    std::expected<bool, AgentError> point_hits_target(std::uint32_t pid, std::string_view ref,
                                                      std::optional<OffsetPx> offset);
    std::expected<void, AgentError> post_set_text(std::uint32_t pid, std::string_view ref, std::string_view text);
    std::expected<std::optional<std::string>, AgentError> read_value_pattern(std::uint32_t pid, std::string_view ref);
    std::expected<std::string, AgentError> send_get_text(std::uint32_t pid, std::string_view ref);
    std::expected<void, AgentError> set_focus(std::uint32_t pid, std::string_view ref);

    std::expected<void, AgentError> send_mouse_click(const InputWatch& watch, std::uint32_t pid, std::string_view ref,
                                                     ClickKind kind, std::optional<OffsetPx> offset);
    std::expected<KeyboardFocus, AgentError> keyboard_focus_in_target(std::uint32_t pid, std::string_view ref);

    std::expected<std::vector<MessageProbeResult>, AgentError> probe_window_message(
        std::uint32_t pid, std::string_view ref, const std::vector<ProbeMessage>& messages);
    std::expected<void, AgentError> send_copy_message(std::uint32_t pid, std::string_view ref);

private:
    // The element's own window, non-zero and of the process; UNSUPPORTED_ACTION with the way otherwise.
    std::expected<WindowHandle, AgentError> element_window(std::uint32_t pid, std::string_view ref,
                                                           std::string_view way);
    std::optional<ElementHandle> nearest_window_ancestor(const ElementHandle& element);
    std::optional<bool> same_element(const ElementHandle& a, const ElementHandle& b);
    bool is_on_screen(const ElementHandle& element);

    UiaDesktop desktop_;
    const UiaClient& client_;
};

}  // namespace helvo::agent::win
