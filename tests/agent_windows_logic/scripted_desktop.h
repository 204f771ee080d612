#pragma once
// A scripted desktop for the Windows backend's logic: an element tree and a set of windows, both built from small
// literal descriptions, behind the ElementSource and WindowSource interfaces. It counts the calls the walks make,
// so tests can tell a header peek from a full child list, and it can make elements vanish or fail.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/windows/logic/errors.h"
#include "backend/windows/logic/tree_reads.h"

namespace win_test {

using namespace helvo::agent;
using namespace helvo::agent::win;

inline constexpr std::uint32_t target_pid = 100;
inline constexpr std::uint32_t other_pid = 200;

// The control-type id of a name ("" for an id without a name).
inline std::optional<std::int32_t> type_id(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name == "?") return 49999;
    for (std::int32_t id = 50000; id <= 50040; ++id) {
        if (control_type_id_name(id) == name) return id;
    }
    ADD_FAILURE() << "no control type " << name;
    return std::nullopt;
}

// One element as a test describes it.
struct Spec {
    std::string type;  // control-type name; "" unreadable
    std::string cls;
    std::vector<Spec> kids = {};
    std::uint32_t pid = target_pid;
    std::optional<std::uint32_t> level = {};  // a classic outline item's legacy level
    std::uint64_t hwnd = 0;
    std::string tag = {};  // a name tests can find the element by
};

class ScriptedDesktop final : public ElementSource, public WindowSource {
public:
    struct Element {
        Spec spec;
        std::optional<int> parent;
        std::vector<int> kids;
        bool gone = false;
        std::optional<AgentError> children_error;  // the children request fails with it
        std::optional<PixelRect> bounds = PixelRect{0, 0, 10, 10};
    };
    struct Window {
        std::uint32_t pid = target_pid;
        std::string cls;
        bool visible = true;
        bool tool = false;
        bool owned = false;
        std::optional<PixelRect> rect;
        WindowHandle parent = 0;  // 0: top-level
        std::vector<WindowHandle> kids;
    };

    ScriptedDesktop() {
        // Element 0 is the desktop, which belongs to a system process.
        elements_.push_back(Element{Spec{"Pane", "#32769", {}, 4}, std::nullopt, {}});
    }

    // Adds a tree below the desktop; gives the index of its root.
    int add_tree(const Spec& spec, int parent = 0) {
        const int index = static_cast<int>(elements_.size());
        elements_.push_back(Element{spec, parent, {}});
        elements_[parent].kids.push_back(index);
        for (const Spec& kid : spec.kids) add_tree(kid, index);
        elements_[index].spec.kids.clear();
        if (spec.hwnd != 0) by_window_[spec.hwnd] = index;
        return index;
    }

    Element& element(int index) { return elements_.at(index); }
    int find(const std::string& tag) const {
        for (std::size_t i = 0; i < elements_.size(); ++i) {
            if (elements_[i].spec.tag == tag) return static_cast<int>(i);
        }
        ADD_FAILURE() << "no element tagged " << tag;
        return 0;
    }
    ElementHandle handle(int index) { return ElementHandle(std::make_shared<int>(index)); }
    static int index_of(const ElementHandle& handle) { return *static_cast<int*>(handle.get()); }

    // Windows: a top-level window (appended to the enumeration order) or a child (appended to its parent's z-order).
    WindowHandle add_window(Window window) {
        const WindowHandle handle = next_window_++;
        if (window.parent == 0) {
            top_order_.push_back(handle);
        } else {
            windows_.at(window.parent).kids.push_back(handle);
        }
        windows_[handle] = std::move(window);
        return handle;
    }
    Window& window(WindowHandle handle) { return windows_.at(handle); }
    void bind_window(WindowHandle handle, int element) { by_window_[handle] = element; }

    std::optional<int> focused_element;
    std::optional<int> comparison_fails_for;  // comparing this element with the desktop fails
    std::optional<int> element_at;
    WindowHandle foreground_window = 0;

    // Calls the walks made.
    int children_calls = 0;
    int pid_calls = 0;
    int sibling_steps = 0;
    int subtree_calls = 0;

    // ---- ElementSource ----
    ElementProps props(const ElementHandle& handle, LegacyRead legacy) override {
        const Element& e = elements_.at(index_of(handle));
        ElementProps props;
        props.class_name = e.spec.cls;
        props.control_type = control_type_name(type_id(e.spec.type));
        props.name = e.spec.tag;
        props.window_handle = e.spec.hwnd;
        props.has_hwnd = e.spec.hwnd != 0;
        props.bounds = e.bounds;
        props.enabled = props.visible = true;
        if (legacy != LegacyRead::none && e.spec.level) {
            props.legacy_kind = LegacyKind::number;
            props.level = e.spec.level;
        }
        return props;
    }
    std::optional<std::uint32_t> cached_pid(const ElementHandle& handle) override {
        return elements_.at(index_of(handle)).spec.pid;
    }
    std::optional<std::int32_t> cached_control_type(const ElementHandle& handle) override {
        return type_id(elements_.at(index_of(handle)).spec.type);
    }
    std::optional<std::string> cached_class_name(const ElementHandle& handle) override {
        return elements_.at(index_of(handle)).spec.cls;
    }
    WindowHandle cached_window_handle(const ElementHandle& handle) override {
        return elements_.at(index_of(handle)).spec.hwnd;
    }
    std::expected<ElementHandle, AgentError> refresh(const ElementHandle& handle) override {
        if (elements_.at(index_of(handle)).gone) return std::unexpected(element_gone_error());
        return handle;
    }
    std::expected<ElementHandle, AgentError> from_window(WindowHandle window) override {
        auto it = by_window_.find(window);
        if (it == by_window_.end() || elements_.at(it->second).gone) return std::unexpected(map_uia_error(0x80040201));
        return handle(it->second);
    }
    std::expected<ElementHandle, AgentError> focused() override {
        if (!focused_element) return std::unexpected(map_uia_error(0x80004005));
        return handle(*focused_element);
    }
    std::expected<ElementHandle, AgentError> at_point(std::int32_t, std::int32_t) override {
        if (!element_at) return std::unexpected(map_uia_error(0x80004005));
        return handle(*element_at);
    }
    std::expected<std::vector<ElementHandle>, AgentError> children(const ElementHandle& handle) override {
        ++children_calls;
        const Element& e = elements_.at(index_of(handle));
        if (e.gone) return std::unexpected(element_gone_error());
        if (e.children_error) return std::unexpected(*e.children_error);
        std::vector<ElementHandle> kids;
        for (int kid : e.kids) kids.push_back(this->handle(kid));
        return kids;
    }
    std::vector<std::optional<std::uint32_t>> child_pids(const ElementHandle& handle) override {
        ++pid_calls;
        std::vector<std::optional<std::uint32_t>> pids;
        for (int kid : elements_.at(index_of(handle)).kids) pids.push_back(elements_.at(kid).spec.pid);
        return pids;
    }
    std::optional<ElementHandle> first_child(const ElementHandle& handle) override {
        ++sibling_steps;
        const Element& e = elements_.at(index_of(handle));
        if (e.kids.empty()) return std::nullopt;
        return this->handle(e.kids.front());
    }
    std::optional<ElementHandle> next_sibling(const ElementHandle& handle) override {
        ++sibling_steps;
        const int index = index_of(handle);
        const auto& siblings = elements_.at(*elements_.at(index).parent).kids;
        for (std::size_t i = 0; i + 1 < siblings.size(); ++i) {
            if (siblings[i] == index) return this->handle(siblings[i + 1]);
        }
        return std::nullopt;
    }
    std::expected<ElementHandle, AgentError> with_subtree(const ElementHandle& handle) override {
        ++subtree_calls;
        if (elements_.at(index_of(handle)).gone) return std::unexpected(element_gone_error());
        return handle;
    }
    std::vector<ElementHandle> cached_children(const ElementHandle& handle) override {
        std::vector<ElementHandle> kids;
        for (int kid : elements_.at(index_of(handle)).kids) kids.push_back(this->handle(kid));
        return kids;
    }
    std::optional<ElementHandle> parent(const ElementHandle& handle) override {
        auto parent = elements_.at(index_of(handle)).parent;
        if (!parent) return std::nullopt;
        return this->handle(*parent);
    }
    std::expected<ElementHandle, AgentError> parent_or_error(const ElementHandle& handle) override {
        const Element& e = elements_.at(index_of(handle));
        if (e.gone) return std::unexpected(element_gone_error());
        if (!e.parent) return std::unexpected(AgentError::make(ErrorCode::Backend, "no parent"));
        return this->handle(*e.parent);
    }
    std::optional<bool> is_desktop(const ElementHandle& handle) override {
        if (comparison_fails_for == index_of(handle)) return std::nullopt;
        return index_of(handle) == 0;
    }

    // ---- WindowSource ----
    std::vector<WindowHandle> top_level_windows() override { return top_order_; }
    std::optional<std::uint32_t> window_pid(WindowHandle handle) override {
        auto it = windows_.find(handle);
        if (it == windows_.end()) return std::nullopt;
        return it->second.pid;
    }
    std::string class_name(WindowHandle handle) override {
        auto it = windows_.find(handle);
        return it == windows_.end() ? "" : it->second.cls;
    }
    bool is_window(WindowHandle handle) override { return windows_.count(handle) != 0; }
    bool is_visible(WindowHandle handle) override {
        auto it = windows_.find(handle);
        return it != windows_.end() && it->second.visible;
    }
    std::optional<PixelRect> rect(WindowHandle handle) override {
        auto it = windows_.find(handle);
        if (it == windows_.end()) return std::nullopt;
        return it->second.rect;
    }
    bool is_tool_window(WindowHandle handle) override { return windows_.at(handle).tool; }
    bool has_owner(WindowHandle handle) override { return windows_.at(handle).owned; }
    WindowHandle first_child(WindowHandle handle) override {
        auto it = windows_.find(handle);
        if (it == windows_.end() || it->second.kids.empty()) return 0;
        return it->second.kids.front();
    }
    WindowHandle next_sibling(WindowHandle handle) override {
        auto it = windows_.find(handle);
        if (it == windows_.end() || it->second.parent == 0) return 0;
        const auto& siblings = windows_.at(it->second.parent).kids;
        for (std::size_t i = 0; i + 1 < siblings.size(); ++i) {
            if (siblings[i] == handle) return siblings[i + 1];
        }
        return 0;
    }
    WindowHandle root_of(WindowHandle handle) override {
        if (windows_.count(handle) == 0) return 0;
        while (windows_.at(handle).parent != 0) handle = windows_.at(handle).parent;
        return handle;
    }
    WindowHandle parent_of(WindowHandle handle) override {
        auto it = windows_.find(handle);
        return it == windows_.end() ? 0 : it->second.parent;
    }
    WindowHandle foreground() override { return foreground_window; }

private:
    std::vector<Element> elements_;
    std::map<WindowHandle, Window> windows_;
    std::vector<WindowHandle> top_order_;
    std::map<WindowHandle, int> by_window_;
    WindowHandle next_window_ = 0x1000;
};

// A desktop, a reference table with its own counter, and the bundle the reads take.
struct Rig {
    ScriptedDesktop desktop;
    RefTable refs{std::make_shared<RefCounter>()};
    UiaDesktop uia{desktop, desktop, refs};
};

// A tree as "Type[child child ...]" with each node's child count after a colon, for compact comparisons:
// "DataGrid:2[Header:0]".
inline std::string shape(const UiNode& node) {
    std::string text = node.props.control_type + ":" + std::to_string(node.props.child_count);
    if (!node.children.empty()) {
        text += "[";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (i) text += " ";
            text += shape(node.children[i]);
        }
        text += "]";
    }
    return text;
}

}  // namespace win_test
