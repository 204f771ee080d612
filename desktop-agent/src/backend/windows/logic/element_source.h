#pragma once
// The accessibility-tree calls the tree reads and element queries need, behind one interface: on Windows each is
// one UI Automation call with the backend's cache requests, in tests a scripted tree. Calls that find an element
// fail with the mapped AgentError; calls whose failure only ends a walk answer none or an empty list.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/element.h"
#include "backend/windows/logic/element_props.h"
#include "backend/windows/logic/handles.h"
#include "core/errors.h"

namespace helvo::agent::win {

// Threading: used on the worker thread only.
class ElementSource {
public:
    virtual ~ElementSource() = default;

    // The element's record from its cache (read_element_props), with the legacy information read as asked.
    virtual ElementProps props(const ElementHandle& element, LegacyRead legacy) = 0;
    // Single cached reads; none when the read fails.
    virtual std::optional<std::uint32_t> cached_pid(const ElementHandle& element) = 0;
    virtual std::optional<std::int32_t> cached_control_type(const ElementHandle& element) = 0;
    virtual std::optional<std::string> cached_class_name(const ElementHandle& element) = 0;
    // 0 when absent or unreadable.
    virtual WindowHandle cached_window_handle(const ElementHandle& element) = 0;

    // Finding elements, each fetched with the single-element cache.
    virtual std::expected<ElementHandle, AgentError> refresh(const ElementHandle& element) = 0;
    virtual std::expected<ElementHandle, AgentError> from_window(WindowHandle window) = 0;
    virtual std::expected<ElementHandle, AgentError> focused() = 0;
    virtual std::expected<ElementHandle, AgentError> at_point(std::int32_t x, std::int32_t y) = 0;

    // The live walk: all children with their full caches in one request (failing with the mapped error), the
    // process ids of the children only (empty when it fails), and children one at a time (none at the end or on
    // a failure).
    virtual std::expected<std::vector<ElementHandle>, AgentError> children(const ElementHandle& element) = 0;
    virtual std::vector<std::optional<std::uint32_t>> child_pids(const ElementHandle& element) = 0;
    virtual std::optional<ElementHandle> first_child(const ElementHandle& element) = 0;
    virtual std::optional<ElementHandle> next_sibling(const ElementHandle& element) = 0;

    // The batch walk: the whole subtree in one request, then its cached children (empty when unreadable).
    virtual std::expected<ElementHandle, AgentError> with_subtree(const ElementHandle& element) = 0;
    virtual std::vector<ElementHandle> cached_children(const ElementHandle& element) = 0;

    // Climbing: the raw-view parent (none on failure) and whether an element is the desktop (none when the
    // comparison fails).
    virtual std::optional<ElementHandle> parent(const ElementHandle& element) = 0;
    // The raw-view parent where a failed step matters: the mapped error of the call (ELEMENT_GONE for an element
    // that has gone), an error too when there is no parent.
    virtual std::expected<ElementHandle, AgentError> parent_or_error(const ElementHandle& element) = 0;
    virtual std::optional<bool> is_desktop(const ElementHandle& element) = 0;
};

}  // namespace helvo::agent::win
