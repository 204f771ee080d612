#include <gtest/gtest.h>

#include "core/tree_helpers.h"

namespace helvo::agent {
namespace {

TEST(ParseSmallNumber, OneOrTwoDigitsUpTo64) {
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    } cases[] = {
        {"0", 0u},
        {"07", 7u},
        {"64", 64u},
        {"9", 9u},
        {"65", std::nullopt},
        {"99", std::nullopt},
        {"100", std::nullopt},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1a", std::nullopt},
        {"\u0661", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_small_number(c.text), c.value) << c.text;
}

// Builds a sibling list: a level is a legacy outline item with that level, -1 an ordinary element, -2 a legacy
// item whose level cannot be read.
std::vector<UiNode> items(std::initializer_list<int> levels) {
    std::vector<UiNode> out;
    int n = 0;
    for (int level : levels) {
        UiNode node;
        node.props.ref = std::string(1, static_cast<char>('A' + n++));
        if (level >= 0) {
            node.props.legacy_kind = LegacyKind::number;
            node.props.level = static_cast<uint32_t>(level);
        } else if (level == -2) {
            node.props.legacy_kind = LegacyKind::no_number;
        }
        out.push_back(node);
    }
    return out;
}

// The tree as text: ref, child count in brackets, children in parentheses.
std::string outline(const std::vector<UiNode>& nodes) {
    std::string out;
    for (const auto& n : nodes) {
        if (!out.empty()) out += ' ';
        out += n.props.ref + "[" + std::to_string(n.props.child_count) + "]";
        if (!n.children.empty()) out += "(" + outline(n.children) + ")";
    }
    return out;
}

TEST(NestItemsByLevel, RebuildsAFlatOutline) {
    EXPECT_EQ(outline(nest_items_by_level(items({0, 1, 1, 2, 0}))), "A[2](B[0] C[1](D[0])) E[0]");
    // An ordinary item closes every open parent; the next level-1 item has no parent left and stays on top.
    EXPECT_EQ(outline(nest_items_by_level(items({0, 1, -1, 1}))), "A[1](B[0]) C[0] D[0]");
    // Levels may fall by any amount.
    EXPECT_EQ(outline(nest_items_by_level(items({0, 1, 2, 0, 1}))), "A[1](B[1](C[0])) D[1](E[0])");
}

TEST(NestItemsByLevel, LeavesOtherListsUnchanged) {
    for (auto levels : {std::vector<int>{0, 2}, {1, 0}, {0, 0}, {0, -2, 1}, {-1, -1}, {}}) {
        std::vector<UiNode> list;
        for (int l : levels) list.push_back(items({l}).front());
        auto before = list;
        EXPECT_EQ(nest_items_by_level(list), before);
    }
    auto with_children = items({0, 1});
    with_children[1].children.push_back(UiNode{});
    auto before = with_children;
    EXPECT_EQ(nest_items_by_level(with_children), before);
}

TEST(LegacyExpandToggle, DecidesFromTheStateBits) {
    EXPECT_EQ(legacy_expand_toggle(0x200, false), true);
    EXPECT_EQ(legacy_expand_toggle(0x200, true), false);
    EXPECT_EQ(legacy_expand_toggle(0x400, true), true);
    EXPECT_EQ(legacy_expand_toggle(0x400 | 0x1, false), false);
    for (uint32_t bits : {0u, 0x600u}) {
        auto refused = legacy_expand_toggle(bits, true);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, ErrorCode::UnsupportedAction);
        EXPECT_EQ(refused.error().message, "Eleman bu yolu desteklemiyor: ExpandCollapse.");
    }
}

TEST(IsGridLike, ControlTypesAndFoldedClassNames) {
    EXPECT_TRUE(is_grid_like("Table", ""));
    EXPECT_TRUE(is_grid_like("TreeItem", "x"));
    EXPECT_FALSE(is_grid_like("table", ""));
    EXPECT_FALSE(is_grid_like("ListItem", ""));
    EXPECT_TRUE(is_grid_like("Pane", "TcxGRIDSite"));
    EXPECT_TRUE(is_grid_like("Pane", "DBGrİd"));  // dotted capital İ folds to i
    EXPECT_FALSE(is_grid_like("Pane", ""));
    EXPECT_FALSE(is_grid_like("Pane", "TGrd"));
}

}  // namespace
}  // namespace helvo::agent
