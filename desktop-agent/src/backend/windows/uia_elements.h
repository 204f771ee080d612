#pragma once
// The UI Automation client of one backend (client, raw walker, desktop root and the four cache requests) and the
// element source the tree reads and queries run on. Every property comes from a cache filled by one request per
// element, child list or subtree; only the value of empty edits and the legacy outline reads ask the target live.
//
// Threading: made, used and released on one worker thread, in the multithreaded COM apartment it joined.

#include <windows.h>
#include <uiautomationclient.h>

#include "backend/windows/logic/element_source.h"
#include "backend/windows/win_raii.h"

namespace helvo::agent::win {

struct UiaClient {
    ComPtr<IUIAutomation> automation;
    ComPtr<IUIAutomationTreeWalker> walker;
    ComPtr<IUIAutomationElement> root;
    // One element with the full property set.
    ComPtr<IUIAutomationCacheRequest> element_request;
    // The children of an element with the full property set.
    ComPtr<IUIAutomationCacheRequest> children_request;
    // The children's process ids only, without element objects: for counting.
    ComPtr<IUIAutomationCacheRequest> children_pid_request;
    // A whole subtree with the full set and the provider and legacy properties.
    ComPtr<IUIAutomationCacheRequest> subtree_request;
};

// The full property set of the three full cache requests, in the order they are added.
const std::vector<PROPERTYID>& full_property_set();
// What the subtree request adds after the full set.
const std::vector<PROPERTYID>& subtree_extra_properties();

// Reads one element's cached properties, with the live fallbacks of the value and legacy rules.
class UiaProperties final : public PropertySource {
public:
    explicit UiaProperties(IUIAutomationElement* element) : element_(element) {}

    std::optional<RawRect> bounding_rectangle() override;
    std::optional<std::uint64_t> native_window_handle() override;
    bool cached_flag(std::int32_t property_id) override;
    std::optional<std::string> class_name() override;
    std::optional<std::int32_t> control_type() override;
    std::optional<std::string> name() override;
    std::optional<std::string> automation_id() override;
    std::optional<bool> is_enabled() override;
    std::optional<bool> is_offscreen() override;
    std::optional<std::string> value_text() override;
    std::optional<std::string> document_text(int limit) override;
    std::optional<std::string> live_provider_description() override;
    std::optional<std::int32_t> live_legacy_role() override;
    std::optional<std::uint32_t> live_legacy_state() override;
    std::optional<std::string> live_legacy_value() override;
    std::optional<std::string> cached_provider_description() override;
    std::optional<std::int32_t> cached_legacy_role() override;
    std::optional<std::uint32_t> cached_legacy_state() override;
    std::optional<std::string> cached_legacy_value() override;

private:
    IUIAutomationLegacyIAccessiblePattern* legacy_pattern();

    IUIAutomationElement* element_;
    ComPtr<IUIAutomationLegacyIAccessiblePattern> legacy_;
    bool legacy_asked_ = false;
};

class UiaElements final : public ElementSource {
public:
    explicit UiaElements(const UiaClient& client) : client_(client) {}

    ElementProps props(const ElementHandle& element, LegacyRead legacy) override;
    std::optional<std::uint32_t> cached_pid(const ElementHandle& element) override;
    std::optional<std::int32_t> cached_control_type(const ElementHandle& element) override;
    std::optional<std::string> cached_class_name(const ElementHandle& element) override;
    WindowHandle cached_window_handle(const ElementHandle& element) override;
    std::expected<ElementHandle, AgentError> refresh(const ElementHandle& element) override;
    std::expected<ElementHandle, AgentError> from_window(WindowHandle window) override;
    std::expected<ElementHandle, AgentError> focused() override;
    std::expected<ElementHandle, AgentError> at_point(std::int32_t x, std::int32_t y) override;
    std::expected<std::vector<ElementHandle>, AgentError> children(const ElementHandle& element) override;
    std::vector<std::optional<std::uint32_t>> child_pids(const ElementHandle& element) override;
    std::optional<ElementHandle> first_child(const ElementHandle& element) override;
    std::optional<ElementHandle> next_sibling(const ElementHandle& element) override;
    std::expected<ElementHandle, AgentError> with_subtree(const ElementHandle& element) override;
    std::vector<ElementHandle> cached_children(const ElementHandle& element) override;
    std::optional<ElementHandle> parent(const ElementHandle& element) override;
    std::expected<ElementHandle, AgentError> parent_or_error(const ElementHandle& element) override;
    std::optional<bool> is_desktop(const ElementHandle& element) override;

private:
    const UiaClient& client_;
};

}  // namespace helvo::agent::win
