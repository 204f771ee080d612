#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_paths.h"
#include "backend/fake/fake_reads.h"
#include "backend/fake/fixture_reader.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::fake;
using namespace std::chrono_literals;

std::shared_ptr<SharedFakeWorld> world_from(const std::string& fixture_text) {
    auto fixture = read_fixture_text(fixture_text);
    EXPECT_TRUE(fixture.has_value()) << (fixture ? "" : fixture.error());
    return make_shared_fake_world(fixture.value_or(Fixture{}));
}

std::shared_ptr<SharedFakeWorld> world_from_file(const std::string& name) {
    auto fixture = load_fixture(helvo::testing::source_path("/tests/fixtures/fake/") + name);
    EXPECT_TRUE(fixture.has_value()) << name << ": " << (fixture ? "" : fixture.error());
    return make_shared_fake_world(fixture.value_or(Fixture{}));
}

// A tree in one line: "name/childCount[children]", the control type standing in for an empty name.
std::string outline(const UiNode& node) {
    std::string out = node.props.name.empty() ? node.props.control_type : node.props.name;
    out += "/" + std::to_string(node.props.child_count);
    if (!node.children.empty()) {
        out += "[";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0) out += ",";
            out += outline(node.children[i]);
        }
        out += "]";
    }
    return out;
}

// Reads trees of one world with its own reference table; the read delay is recorded, never slept.
class TreeReader {
public:
    explicit TreeReader(std::shared_ptr<SharedFakeWorld> shared) : shared_(std::move(shared)) {}
    explicit TreeReader(const std::string& fixture_text) : TreeReader(world_from(fixture_text)) {}

    std::expected<TreeRead, AgentError> try_read(NodeIndex index, const TreeLimits& limits, bool path_mode = false) {
        return read_fake_tree(*shared_, refs_, index, limits, path_mode,
                              [this](std::uint64_t us) { sleeps_.push_back(us); });
    }

    TreeRead read(NodeIndex index, const TreeLimits& limits, bool path_mode = false) {
        auto read = try_read(index, limits, path_mode);
        EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message);
        return read.value_or(TreeRead{});
    }

    FakeWorld& world() { return shared_->world; }
    SharedFakeWorld& shared() { return *shared_; }
    FakeRefTable& refs() { return refs_; }
    std::vector<std::uint64_t>& sleeps() { return sleeps_; }

private:
    std::shared_ptr<SharedFakeWorld> shared_;
    FakeRefTable refs_;
    std::vector<std::uint64_t> sleeps_;
};

TreeLimits limits(std::uint64_t max_nodes, std::uint32_t depth, bool prune_lists = false, bool batch = false) {
    return TreeLimits{max_nodes, depth, prune_lists, batch};
}

// ---- element properties ----

TEST(FakeElementProps, CopiesTheElementAndIssuesItsReference) {
    // Window 0 with eleven children, so the second window lands at index 12 and its children at 13 and 14.
    std::string text = R"({"processes":[{"pid":7,"name":"a.exe","windows":[{"controlType":"Window","children":[)";
    for (int i = 0; i < 11; ++i) text += std::string(i ? "," : "") + R"({"controlType":"Text"})";
    text += R"(]},{"controlType":"Window","className":"Second","children":[
        {"controlType":"Edit","className":"HbysEdit","name":"Ad","automationId":"txtName","value":"Ayşe",
         "hasHwnd":true,"bounds":[-5,10,200,24],"patterns":["Value","Text"],"enabled":false,"visible":false,
         "legacyState":1048576,"tag":"name","messages":{"WM_GETTEXT":"Ayşe"}},
        {"controlType":"Button","name":"Tamam"}]}]}]})";
    auto shared = world_from(text);
    const FakeNodes& nodes = shared->world.nodes;
    ASSERT_EQ(nodes.size(), 15u);
    FakeRefTable refs;
    const Instant first = std::chrono::steady_clock::now();

    const ElementProps window = fake_element_props(refs, nodes, 12, first);
    EXPECT_EQ(window.ref, "f12");
    EXPECT_EQ(window.window_handle, 13u);
    EXPECT_FALSE(window.has_hwnd);  // a top-level window has a handle without the flag

    ElementProps expected;
    expected.ref = "f13";
    expected.class_name = "HbysEdit";
    expected.control_type = "Edit";
    expected.name = "Ad";
    expected.automation_id = "txtName";
    expected.patterns = {"Value", "Text"};
    expected.value = "Ayşe";
    expected.window_handle = 14;
    expected.bounds = PixelRect{-5, 10, 200, 24};
    expected.legacy_state = 1048576;
    expected.has_hwnd = true;
    EXPECT_EQ(fake_element_props(refs, nodes, 13, first), expected);

    const ElementProps button = fake_element_props(refs, nodes, 14, first);
    EXPECT_EQ(button.window_handle, 0u);
    EXPECT_FALSE(button.bounds.has_value());
    EXPECT_TRUE(button.enabled && button.visible);

    // Every read issues the reference and renews its instant.
    EXPECT_EQ(refs.issued_at(13), first);
    EXPECT_EQ(refs.lookup(shared->world, 7, "f14"), NodeIndex{14});
    fake_element_props(refs, nodes, 13, first + 5s);
    EXPECT_EQ(refs.issued_at(13), first + 5s);
    EXPECT_EQ(refs.issued_at(1), std::nullopt);

    EXPECT_THROW(fake_element_props(refs, nodes, 15, first), std::out_of_range);
}

FakeNodes single(FixtureNode node) {
    FakeNodes nodes;
    fake_insert_node(nodes, 1, std::nullopt, std::move(node));
    return nodes;
}

TEST(FakeElementProps, ValueOnlyForEditAndDocument) {
    const struct {
        const char* control_type;
        const char* value;
    } cases[] = {{"Edit", "12345"}, {"Document", "12345"}, {"Text", ""}, {"edit", ""}, {"ComboBox", ""}};
    for (const auto& c : cases) {
        FixtureNode node;
        node.control_type = c.control_type;
        node.value = "12345";
        FakeRefTable refs;
        EXPECT_EQ(fake_element_props(refs, single(node), 0, Instant{}).value, c.value) << c.control_type;
    }
}

TEST(FakeElementProps, LegacyOutlineLevel) {
    const struct {
        std::uint32_t role;
        const char* provider;
        const char* value;
        LegacyKind kind;
        std::optional<std::uint32_t> level;
    } cases[] = {
        {36, "MSAA Proxy", "2", LegacyKind::number, 2},
        {36, "Legacy: MSAA Proxy (outline)", "07", LegacyKind::number, 7},
        {36, "MSAA Proxy", "64", LegacyKind::number, 64},
        {36, "MSAA Proxy", "65", LegacyKind::no_number, std::nullopt},
        {36, "MSAA Proxy", "+2", LegacyKind::no_number, std::nullopt},
        {36, "MSAA Proxy", "", LegacyKind::no_number, std::nullopt},
        {35, "MSAA Proxy", "2", LegacyKind::none, std::nullopt},
        {36, "msaa proxy", "2", LegacyKind::none, std::nullopt},
        {36, "", "2", LegacyKind::none, std::nullopt},
    };
    for (const auto& c : cases) {
        FixtureNode node;
        node.control_type = "TreeItem";
        node.legacy_role = c.role;
        node.provider_description = c.provider;
        node.legacy_value = c.value;
        FakeRefTable refs;
        const ElementProps props = fake_element_props(refs, single(node), 0, Instant{});
        EXPECT_EQ(props.legacy_kind, c.kind) << c.role << " '" << c.provider << "' '" << c.value << "'";
        EXPECT_EQ(props.level, c.level) << c.role << " '" << c.provider << "' '" << c.value << "'";
    }
}

TEST(FakeAncestors, FromTheTopLevelWindowDownToTheEntry) {
    auto shared = world_from(R"({"processes":[{"pid":1,"name":"a","windows":[
        {"controlType":"Window","children":[{"controlType":"Pane","children":[{"controlType":"Button"}]}]},
        {"controlType":"Window","children":[{"controlType":"Edit"}]}]}]})");
    const FakeNodes& nodes = shared->world.nodes;
    EXPECT_EQ(ancestor_indices(nodes, 2), (std::vector<NodeIndex>{0, 1, 2}));
    EXPECT_EQ(ancestor_indices(nodes, 4), (std::vector<NodeIndex>{3, 4}));
    EXPECT_EQ(ancestor_indices(nodes, 3), (std::vector<NodeIndex>{3}));
}

// ---- subtree limits ----

// W holds A (with A1, A2), B and C.
const std::string small_tree = R"({"faults":{"nodeReadUs":1},"processes":[{"pid":1,"name":"a","windows":[
    {"controlType":"Window","name":"W","children":[
      {"controlType":"Pane","name":"A","children":[{"controlType":"Text","name":"A1"},{"controlType":"Text","name":"A2"}]},
      {"controlType":"Button","name":"B"},
      {"controlType":"Button","name":"C"}]}]}]})";

TEST(FakeSubtree, NodeBudgetAndDepthLimit) {
    const struct {
        std::uint64_t max_nodes;
        std::uint32_t depth;
        const char* tree;
        bool truncated;
        std::uint64_t visited;
    } cases[] = {
        // A budget of 0 still reads the root; only children within the depth make the read truncated.
        {0, 5, "W/3", true, 1},
        {0, 0, "W/3", false, 4},
        {1, 5, "W/3", true, 1},
        {3, 5, "W/3[A/2[A1/0]]", true, 3},
        {5, 5, "W/3[A/2[A1/0,A2/0],B/0]", true, 5},
        {6, 5, "W/3[A/2[A1/0,A2/0],B/0,C/0]", false, 6},
        {100, 5, "W/3[A/2[A1/0,A2/0],B/0,C/0]", false, 6},
        // The depth limit never truncates; the children it leaves unread are still charged.
        {100, 0, "W/3", false, 4},
        {100, 1, "W/3[A/2,B/0,C/0]", false, 6},
    };
    for (const auto& c : cases) {
        TreeReader reader(small_tree);
        const TreeRead read = reader.read(0, limits(c.max_nodes, c.depth));
        EXPECT_EQ(outline(read.root), c.tree) << c.max_nodes << "/" << c.depth;
        EXPECT_EQ(read.truncated, c.truncated) << c.max_nodes << "/" << c.depth;
        EXPECT_EQ(reader.sleeps(), std::vector<std::uint64_t>{c.visited}) << c.max_nodes << "/" << c.depth;
    }
}

// A window holding one list-like element with the given children, read with list pruning.
std::string list_window(const std::string& list_fields, const std::string& children) {
    return R"({"faults":{"nodeReadUs":1},"processes":[{"pid":1,"name":"a","windows":[
        {"controlType":"Window","name":"W","children":[{"name":"L",)" +
           list_fields + R"(,"children":[)" + children + "]}]}]}]}";
}

TEST(FakeSubtree, ListPruningKeepsLeadingHeaders) {
    const std::string header1 = R"({"controlType":"Header","name":"H1"})";
    const std::string header2 = R"({"controlType":"Header","name":"H2"})";
    const std::string header3 = R"({"controlType":"Header","name":"H3"})";
    const std::string item = R"({"controlType":"ListItem","name":"I"})";
    const std::string header_with_items =
        R"({"controlType":"Header","name":"H1","children":[{"controlType":"HeaderItem","name":"HI1"},)"
        R"({"controlType":"HeaderItem","name":"HI2"}]})";
    const struct {
        const char* label;
        std::string list_fields;
        std::string children;
        std::uint64_t max_nodes;
        std::uint32_t depth;
        const char* tree;
        bool truncated;
        std::uint64_t visited;
    } cases[] = {
        {"third header stops", R"("controlType":"List")", header1 + "," + header2 + "," + header3 + "," + item, 100, 5,
         "W/1[L/3[H1/0,H2/0]]", false, 5},
        {"row first", R"("controlType":"List")", item + "," + header1, 100, 5, "W/1[L/1]", false, 3},
        {"headers only", R"("controlType":"List")", header1 + "," + header2, 100, 5, "W/1[L/2[H1/0,H2/0]]", false, 4},
        {"empty list", R"("controlType":"DataGrid")", "", 100, 5, "W/1[L/0]", false, 2},
        {"headers read below", R"("controlType":"Table")", header_with_items + "," + item, 100, 5,
         "W/1[L/2[H1/2[HI1/0,HI2/0]]]", false, 6},
        {"grid by class name", R"("controlType":"Pane","className":"HastaGRIDView")", item, 100, 5, "W/1[L/1]", false,
         3},
        {"not list-like", R"("controlType":"Pane","className":"Panel")", item + "," + item, 100, 5, "W/1[L/2[I/0,I/0]]",
         false, 4},
        // At the depth limit the headers are counted but not read, and nothing more is charged.
        {"list at the depth limit", R"("controlType":"List")", header1 + "," + item, 100, 1, "W/1[L/2]", false, 3},
        {"budget ends before the headers", R"("controlType":"List")", header1 + "," + header2, 2, 5, "W/1[L/2]", true,
         2},
    };
    for (const auto& c : cases) {
        TreeReader reader(list_window(c.list_fields, c.children));
        const TreeRead read = reader.read(0, limits(c.max_nodes, c.depth, true));
        EXPECT_EQ(outline(read.root), c.tree) << c.label;
        EXPECT_EQ(read.truncated, c.truncated) << c.label;
        EXPECT_EQ(reader.sleeps(), std::vector<std::uint64_t>{c.visited}) << c.label;
    }
}

TEST(FakeSubtree, ReadRootAndUnprunedReadsKeepEveryRow) {
    TreeReader reader(list_window(R"("controlType":"List")",
                                  R"({"controlType":"ListItem","name":"I1"},{"controlType":"ListItem","name":"I2"})"));
    EXPECT_EQ(outline(reader.read(1, limits(100, 5, true)).root), "L/2[I1/0,I2/0]");
    EXPECT_EQ(outline(reader.read(0, limits(100, 5, false)).root), "W/1[L/2[I1/0,I2/0]]");
}

TEST(FakeSubtree, MainWindowWithPrunedGrid) {
    TreeReader reader(world_from_file("main_window.json"));
    reader.world().faults.node_read_us = 1;
    const TreeRead read = reader.read(0, limits(200, 2, true));
    EXPECT_EQ(outline(read.root),
              "HBYS - Poliklinik/4[Menü/3[Dosya/0,Hasta/0,Raporlar/0],Protokol No/0,Hasta Listesi/2[Başlık/3],"
              "Kaydet/0]");
    EXPECT_FALSE(read.truncated);
    // Nine nodes read, the first data row that ended the grid's walk, and the three unread header items.
    EXPECT_EQ(reader.sleeps(), std::vector<std::uint64_t>{13});
    EXPECT_TRUE(read.ancestors.empty());
    EXPECT_EQ(read.window_bounds, (PixelRect{0, 0, 1280, 800}));

    // Every element handed out can be looked up again by its reference.
    std::vector<const UiNode*> pending{&read.root};
    while (!pending.empty()) {
        const UiNode* node = pending.back();
        pending.pop_back();
        EXPECT_TRUE(reader.refs().lookup(reader.world(), 4100, node->props.ref).has_value()) << node->props.ref;
        for (const UiNode& child : node->children) pending.push_back(&child);
    }
}

// A tree control whose children are legacy outline items at the given levels ("x": level text unreadable;
// "-": an ordinary element).
std::string outline_window(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string children;
    for (const auto& [name, level] : items) {
        if (!children.empty()) children += ",";
        if (level == "-") {
            children += R"({"controlType":"Text","name":")" + name + R"("})";
        } else {
            children += R"({"controlType":"TreeItem","name":")" + name +
                        R"(","legacyRole":36,"providerDescription":"MSAA Proxy","legacyValue":")" +
                        (level == "x" ? "?" : level) + R"("})";
        }
    }
    return R"({"processes":[{"pid":1,"name":"a","windows":[{"controlType":"Window","name":"W","children":[
        {"controlType":"Tree","name":"T","children":[)" +
           children + "]}]}]}]}";
}

TEST(FakeSubtree, LegacyOutlineItemsAreNested) {
    const struct {
        std::vector<std::pair<std::string, std::string>> items;
        const char* tree;
    } cases[] = {
        {{{"A", "0"}, {"B", "1"}, {"C", "1"}, {"D", "2"}, {"E", "0"}}, "T/2[A/2[B/0,C/1[D/0]],E/0]"},
        {{{"A", "0"}, {"B", "1"}, {"N", "-"}, {"C", "1"}}, "T/3[A/1[B/0],N/0,C/0]"},
        {{{"A", "0"}, {"B", "x"}, {"C", "1"}}, "T/3[A/0,B/0,C/0]"},
        {{{"A", "0"}, {"B", "2"}}, "T/2[A/0,B/0]"},
    };
    for (const auto& c : cases) {
        TreeReader reader(outline_window(c.items));
        EXPECT_EQ(outline(reader.read(1, limits(100, 5)).root), c.tree);
    }
}

TEST(FakeSubtree, RemovedElementsAreNeverRead) {
    TreeReader reader(R"({"faults":{"nodeReadUs":1},"processes":[{"pid":1,"name":"a","windows":[
        {"controlType":"Window","name":"W","children":[
          {"controlType":"Button","name":"A"},
          {"controlType":"Pane","name":"B","tag":"b","children":[{"controlType":"Text","name":"B1"}]},
          {"controlType":"Button","name":"C"},
          {"controlType":"List","name":"L","children":[
            {"controlType":"Header","name":"H1","tag":"h1"},{"controlType":"Header","name":"H2"},
            {"controlType":"ListItem","name":"I"}]}]}]}]})");
    remove_fake_node(reader.world().nodes, 2);  // B with B1
    remove_fake_node(reader.world().nodes, 6);  // H1

    const TreeRead full = reader.read(0, limits(100, 5, true));
    EXPECT_EQ(outline(full.root), "W/3[A/0,C/0,L/2[H2/0]]");
    EXPECT_EQ(reader.refs().issued_at(2), std::nullopt);
    EXPECT_EQ(reader.refs().issued_at(3), std::nullopt);
    EXPECT_EQ(reader.refs().issued_at(6), std::nullopt);

    // The depth limit charges only the children still there.
    reader.sleeps().clear();
    EXPECT_EQ(outline(reader.read(0, limits(100, 0)).root), "W/3");
    EXPECT_EQ(reader.sleeps(), std::vector<std::uint64_t>{4});

    // A root removed after the caller found it: nothing is read, counted or slept.
    reader.sleeps().clear();
    const std::uint32_t reads = reader.world().snapshot_reads;
    remove_fake_node(reader.world().nodes, 0);
    const auto gone = reader.try_read(0, limits(100, 5));
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().code, ErrorCode::ElementGone);
    EXPECT_EQ(reader.world().snapshot_reads, reads);
    EXPECT_TRUE(reader.sleeps().empty());
}

// ---- whole tree reads ----

TEST(FakeTreeRead, AncestorsAndWindowBounds) {
    TreeReader reader(R"({"processes":[{"pid":1,"name":"a","windows":[
        {"controlType":"Window","className":"Main","bounds":[10,20,800,600],"children":[
          {"controlType":"Pane","className":"Split","children":[
            {"controlType":"Edit","className":"Field","bounds":[1,2,3,4]}]}]},
        {"controlType":"Window","className":"NoBounds","children":[{"controlType":"Button"}]}]}]})");
    const TreeRead read = reader.read(2, limits(10, 3));
    EXPECT_EQ(read.ancestors, (std::vector<AncestorStep>{{"Window", "Main"}, {"Pane", "Split"}}));
    EXPECT_EQ(read.window_bounds, (PixelRect{10, 20, 800, 600}));
    EXPECT_EQ(read.root.props.ref, "f2");

    // A path read compares window classes only: the control types stay empty.
    EXPECT_EQ(reader.read(2, limits(10, 3), true).ancestors, (std::vector<AncestorStep>{{"", "Main"}, {"", "Split"}}));

    const TreeRead other = reader.read(4, limits(10, 3));
    EXPECT_EQ(other.ancestors, (std::vector<AncestorStep>{{"Window", "NoBounds"}}));
    EXPECT_EQ(other.window_bounds, std::nullopt);
}

TEST(FakeTreeRead, DelayPerVisitedNode) {
    const struct {
        std::uint64_t visited;
        bool batch;
        std::uint64_t node_read_us;
        std::uint64_t delay;
    } cases[] = {
        {10, false, 1000, 10000},
        {10, true, 1000, 1000},
        {49, true, 1, 2},
        {50, true, 1, 3},
        {0, false, 1000, 0},
        {3, false, 0, 0},
        {std::numeric_limits<std::uint64_t>::max() / 2 + 1, false, 2, std::numeric_limits<std::uint64_t>::max()},
        {std::numeric_limits<std::uint64_t>::max(), true, 1u << 20, std::numeric_limits<std::uint64_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tree_read_delay_us(c.visited, c.batch, c.node_read_us), c.delay)
            << c.visited << " " << c.batch << " " << c.node_read_us;
    }

    // A read of ten elements: ten delays, or one for a batch read; none at all without a per-node delay.
    std::string ten = R"({"faults":{"nodeReadUs":1000},"processes":[{"pid":1,"name":"a","windows":[
        {"controlType":"Window","children":[)";
    for (int i = 0; i < 9; ++i) ten += std::string(i ? "," : "") + R"({"controlType":"Text"})";
    ten += "]}]}]}";
    TreeReader reader(ten);
    reader.read(0, limits(100, 1));
    reader.read(0, limits(100, 1, false, true));
    EXPECT_EQ(reader.sleeps(), (std::vector<std::uint64_t>{10000, 1000}));
    reader.world().faults.node_read_us = 0;
    reader.read(0, limits(100, 1));
    EXPECT_EQ(reader.sleeps().size(), 2u);
}

TEST(FakeTreeRead, AfterSnapshotFiresOnceAtItsReadNumber) {
    TreeReader reader(R"({"faults":{"nodeReadUs":5,"afterSnapshot":{"2":[
            {"do":"rename","tag":"save","name":"Kaydedildi"},{"do":"close","tag":"note"}]}},
        "processes":[{"pid":1,"name":"a","windows":[{"controlType":"Window","name":"W","children":[
          {"controlType":"Button","name":"Kaydet","tag":"save"},{"controlType":"Text","name":"Not","tag":"note"}]}]}]})");
    EXPECT_EQ(outline(reader.read(0, limits(10, 2)).root), "W/2[Kaydet/0,Not/0]");
    EXPECT_EQ(reader.world().snapshot_reads, 1u);
    EXPECT_EQ(reader.world().nodes[1].element.name, "Kaydet");

    // The second read returns the tree as it was before its own effects.
    EXPECT_EQ(outline(reader.read(0, limits(10, 2)).root), "W/2[Kaydet/0,Not/0]");
    EXPECT_EQ(reader.world().nodes[1].element.name, "Kaydedildi");
    EXPECT_TRUE(reader.world().faults.after_snapshot.empty());

    EXPECT_EQ(outline(reader.read(0, limits(10, 2)).root), "W/1[Kaydedildi/0]");
    reader.world().nodes[1].element.name = "Kaydet";
    EXPECT_EQ(outline(reader.read(0, limits(10, 2)).root), "W/1[Kaydet/0]");
    EXPECT_EQ(reader.world().snapshot_reads, 4u);
}

TEST(FakeTreeRead, SleepsWithoutTheLockAfterTheEffects) {
    auto shared = world_from(R"({"faults":{"nodeReadUs":1000,"afterSnapshot":{"1":[{"do":"userInput"}]}},
        "processes":[{"pid":1,"name":"a","windows":[{"controlType":"Window"}]}]})");
    FakeRefTable refs;
    bool slept = false;
    (void)read_fake_tree(*shared, refs, 0, limits(10, 2), false, [&](std::uint64_t us) {
        slept = true;
        EXPECT_EQ(us, 1000u);
        // Another thread may take the world while the reader sleeps; the read is counted and its effects done.
        ASSERT_TRUE(shared->mutex.try_lock());
        EXPECT_EQ(shared->world.snapshot_reads, 1u);
        EXPECT_TRUE(shared->world.user_input);
        shared->mutex.unlock();
    });
    EXPECT_TRUE(slept);
}

}  // namespace
