// The live tree walk of the Windows backend over an in-memory element source of 3000 elements: the agent's own
// cost of one screen read on Windows (walk, budget, process filter, property records, nesting check, reference
// issue) with the cross-process calls answered at once. Each read starts from an empty reference table, as after
// a target attach. The goal is a read under 5 ms; items per second are elements read.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/windows/logic/tree_reads.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::win;

constexpr std::uint32_t walk_pid = 1;

// A window holding `panes` panes of `rows` rows each; every element answers from memory.
class MemoryTree final : public ElementSource {
public:
    MemoryTree(int panes, int rows) {
        add(-1, "Window", "HbysMainFrame", "HBYS");
        for (int p = 0; p < panes; ++p) {
            const int pane = add(0, "Pane", "HbysRows", "Bölüm " + std::to_string(p));
            for (int r = 0; r < rows; ++r)
                add(pane, r % 3 == 0 ? "Edit" : "Text", "HbysCell", "Satır " + std::to_string(r));
        }
        for (std::size_t i = 0; i < nodes_.size(); ++i) handles_.emplace_back(std::make_shared<std::size_t>(i));
    }
    std::size_t size() const { return nodes_.size(); }
    ElementHandle root() const { return handles_[0]; }

    ElementProps props(const ElementHandle& element, LegacyRead) override { return nodes_[index(element)].props; }
    std::optional<std::uint32_t> cached_pid(const ElementHandle&) override { return walk_pid; }
    std::optional<std::int32_t> cached_control_type(const ElementHandle&) override { return 50020; }
    std::optional<std::string> cached_class_name(const ElementHandle& e) override {
        return nodes_[index(e)].props.class_name;
    }
    WindowHandle cached_window_handle(const ElementHandle&) override { return 0; }
    std::expected<ElementHandle, AgentError> refresh(const ElementHandle& e) override { return e; }
    std::expected<ElementHandle, AgentError> from_window(WindowHandle) override { return root(); }
    std::expected<ElementHandle, AgentError> focused() override { return root(); }
    std::expected<ElementHandle, AgentError> at_point(std::int32_t, std::int32_t) override { return root(); }
    std::expected<std::vector<ElementHandle>, AgentError> children(const ElementHandle& e) override {
        std::vector<ElementHandle> kids;
        for (std::size_t kid : nodes_[index(e)].kids) kids.push_back(handles_[kid]);
        return kids;
    }
    std::vector<std::optional<std::uint32_t>> child_pids(const ElementHandle& e) override {
        return std::vector<std::optional<std::uint32_t>>(nodes_[index(e)].kids.size(), walk_pid);
    }
    std::optional<ElementHandle> first_child(const ElementHandle&) override { return std::nullopt; }
    std::optional<ElementHandle> next_sibling(const ElementHandle&) override { return std::nullopt; }
    std::expected<ElementHandle, AgentError> with_subtree(const ElementHandle& e) override { return e; }
    std::vector<ElementHandle> cached_children(const ElementHandle& e) override { return *children(e); }
    std::optional<ElementHandle> parent(const ElementHandle&) override { return std::nullopt; }
    std::expected<ElementHandle, AgentError> parent_or_error(const ElementHandle&) override {
        return std::unexpected(AgentError::make(ErrorCode::Backend, "no parent"));
    }
    std::optional<bool> is_desktop(const ElementHandle&) override { return true; }

private:
    struct Node {
        ElementProps props;
        std::vector<std::size_t> kids;
    };
    static std::size_t index(const ElementHandle& e) { return *static_cast<std::size_t*>(e.get()); }
    int add(int parent, std::string type, std::string cls, std::string name) {
        Node node;
        node.props.control_type = std::move(type);
        node.props.class_name = std::move(cls);
        node.props.name = std::move(name);
        node.props.bounds = PixelRect{0, 0, 100, 20};
        node.props.enabled = node.props.visible = true;
        nodes_.push_back(std::move(node));
        const int at = static_cast<int>(nodes_.size() - 1);
        if (parent >= 0) nodes_[static_cast<std::size_t>(parent)].kids.push_back(static_cast<std::size_t>(at));
        return at;
    }
    std::vector<Node> nodes_;
    std::vector<ElementHandle> handles_;
};

// No top-level windows: the walk never asks for any.
class NoWindows final : public WindowSource {
public:
    std::vector<WindowHandle> top_level_windows() override { return {}; }
    std::optional<std::uint32_t> window_pid(WindowHandle) override { return std::nullopt; }
    std::string class_name(WindowHandle) override { return {}; }
    bool is_window(WindowHandle) override { return false; }
    bool is_visible(WindowHandle) override { return false; }
    std::optional<PixelRect> rect(WindowHandle) override { return std::nullopt; }
    bool is_tool_window(WindowHandle) override { return false; }
    bool has_owner(WindowHandle) override { return false; }
    WindowHandle first_child(WindowHandle) override { return 0; }
    WindowHandle next_sibling(WindowHandle) override { return 0; }
    WindowHandle root_of(WindowHandle) override { return 0; }
    WindowHandle parent_of(WindowHandle) override { return 0; }
    WindowHandle foreground() override { return 0; }
};

void BM_WindowsLiveTreeWalk(benchmark::State& state) {
    MemoryTree tree(30, 99);  // 1 + 30 + 2970 = 3001 elements
    NoWindows windows;
    RefTable refs(std::make_shared<RefCounter>());
    UiaDesktop desktop{tree, windows, refs};
    std::int64_t read = 0;
    for (auto _ : state) {
        refs.forget();
        WalkBudget budget{20000, false};
        auto node = read_subtree(desktop, tree.root(), walk_pid, 0, WalkLimits{8, true}, budget);
        benchmark::DoNotOptimize(node);
        read += static_cast<std::int64_t>(tree.size());
    }
    state.SetItemsProcessed(read);
}
BENCHMARK(BM_WindowsLiveTreeWalk)->Unit(benchmark::kMillisecond);

}  // namespace
