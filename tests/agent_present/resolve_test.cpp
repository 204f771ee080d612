// Finding an element from its recorded description: candidates, scores, ties and what the reply carries.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive/resolve.h"

namespace helvo::agent {
namespace {

using Signals = std::vector<std::string_view>;

ElementNode n(std::string ref, std::string control_type, std::string class_name, std::optional<std::string> name,
              std::vector<ElementNode> children = {}) {
    ElementNode node;
    node.info.ref = std::move(ref);
    node.info.control_type = std::move(control_type);
    node.info.class_name = std::move(class_name);
    node.info.name = std::move(name);
    node.info.child_count = children.size();
    node.children = std::move(children);
    return node;
}

ElementNode with_rect(ElementNode node, PixelRect rect) {
    node.screen_rect = rect;
    return node;
}

ElementNode node_with_id(ElementNode node, std::string id) {
    node.info.automation_id = std::move(id);
    return node;
}

Evidence button(std::optional<std::string> name = std::nullopt) {
    Evidence e;
    e.class_name = "TButton";
    e.control_type = "Button";
    e.name = std::move(name);
    return e;
}

// A form with two equal "Tamam" buttons in a named panel, one unnamed panel with a button, and a grid.
ElementNode form() {
    return n("w0", "Window", "TForm", "Form",
             {n("w1", "Pane", "TPanel", "Alt Panel",
                {with_rect(n("w2", "Button", "TButton", "Tamam"), PixelRect{100, 100, 50, 20}),
                 n("w3", "Edit", "TEdit", std::nullopt),
                 node_with_id(with_rect(n("w4", "Button", "TButton", "Tamam"), PixelRect{200, 100, 50, 20}), "btnOk")}),
              n("w5", "Pane", "TPanel", std::nullopt, {n("w6", "Button", "TButton", "İptal")})});
}

std::vector<std::string> refs_of(const Resolution& r) {
    std::vector<std::string> refs;
    for (const auto& c : r.candidates) refs.push_back(c.ref);
    return refs;
}

TEST(ResolveByEvidence, ScoringTable) {
    struct Case {
        const char* what;
        Evidence evidence;
        ResolutionStatus status;
        std::vector<std::string> refs;  // kept candidates, best first
        std::vector<uint32_t> scores;
        uint64_t considered;
    };
    auto ev = [](auto change) {
        Evidence e = button();
        change(e);
        return e;
    };
    const Case cases[] = {
        {"equal buttons tie", button("Tamam"), ResolutionStatus::ambiguous, {"w2", "w4"}, {8, 8}, 3},
        {"sibling index breaks the tie",
         ev([](Evidence& e) {
             e.name = "Tamam";
             e.sibling_index = 1;
         }),
         ResolutionStatus::found,
         {"w4", "w2"},
         {9, 8},
         3},
        {"sibling index under a named parent is required",
         ev([](Evidence& e) {
             e.name = "Tamam";
             e.parent_name = "alt panel";
             e.sibling_index = 1;
         }),
         ResolutionStatus::found,
         {"w4"},
         {11},
         3},
        {"parent name rejects an unnamed parent",
         ev([](Evidence& e) { e.parent_name = "Alt Panel"; }),
         ResolutionStatus::ambiguous,
         {"w2", "w4"},
         {2, 2},
         3},
        {"folded names match", button("TAMAM"), ResolutionStatus::ambiguous, {"w2", "w4"}, {8, 8}, 3},
        {"dotted capital I", button("iptal"), ResolutionStatus::found, {"w6"}, {8}, 3},
        {"combining dot above", button("I\u0307ptal"), ResolutionStatus::found, {"w6"}, {8}, 3},
        {"a trailing blank is a different name", button("Tamam "), ResolutionStatus::not_found, {}, {}, 3},
        {"automation id rewards the one that has it",
         ev([](Evidence& e) {
             e.name = "Tamam";
             e.automation_id = "btnOk";
         }),
         ResolutionStatus::found,
         {"w4", "w2"},
         {12, 8},
         3},
        {"a different automation id rejects",
         ev([](Evidence& e) { e.automation_id = "btnCancel"; }),
         ResolutionStatus::ambiguous,
         {"w2", "w6"},
         {0, 0},
         3},
        {"path of two steps",
         ev([](Evidence& e) {
             e.name = "Tamam";
             e.path = std::vector<EvidenceStep>{{"TForm", "Window", false}, {"TPanel", "Pane", true}};
         }),
         ResolutionStatus::ambiguous,
         {"w2", "w4"},
         {10, 10},
         3},
        {"path of the wrong length",
         ev([](Evidence& e) {
             e.name = "İptal";
             e.path = std::vector<EvidenceStep>{{"TForm", "Window", std::nullopt}};
         }),
         ResolutionStatus::found,
         {"w6"},
         {8},
         3},
        {"point inside",
         ev([](Evidence& e) {
             e.name = "Tamam";
             e.point = Point{249.5, 119.9};
         }),
         ResolutionStatus::found,
         {"w4", "w2"},
         {9, 8},
         3},
        {"right edge is outside",
         ev([](Evidence& e) {
             e.name = "Tamam";
             e.point = Point{150, 110};
         }),
         ResolutionStatus::ambiguous,
         {"w2", "w4"},
         {8, 8},
         3},
        {"bottom edge is outside",
         ev([](Evidence& e) {
             e.name = "Tamam";
             e.point = Point{120, 120};
         }),
         ResolutionStatus::ambiguous,
         {"w2", "w4"},
         {8, 8},
         3},
        {"top-left corner is inside",
         ev([](Evidence& e) {
             e.name = "Tamam";
             e.point = Point{100, 100};
         }),
         ResolutionStatus::found,
         {"w2", "w4"},
         {9, 8},
         3},
        {"the root is never a candidate",
         [] {
             Evidence e;
             e.class_name = "TForm";
             e.control_type = "Window";
             return e;
         }(),
         ResolutionStatus::not_found,
         {},
         {},
         0},
    };
    for (const auto& c : cases) {
        const Resolution r = resolve_by_evidence(form(), c.evidence);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(refs_of(r), c.refs) << c.what;
        std::vector<uint32_t> scores;
        for (const auto& cand : r.candidates) scores.push_back(cand.score);
        EXPECT_EQ(scores, c.scores) << c.what;
        EXPECT_EQ(r.considered, c.considered) << c.what;
        EXPECT_EQ(r.element.has_value(), c.status == ResolutionStatus::found) << c.what;
        EXPECT_EQ(r.score.has_value(), c.status == ResolutionStatus::found) << c.what;
        if (c.status == ResolutionStatus::found) {
            EXPECT_EQ(r.element->ref, c.refs.front()) << c.what;
            EXPECT_EQ(r.signals, r.candidates.front().signals) << c.what;
        } else {
            EXPECT_TRUE(r.signals.empty()) << c.what;
        }
    }
}

TEST(ResolveByEvidence, SignalsComeInTheirFixedOrder) {
    Evidence e = button("Tamam");
    e.parent_name = "ALT PANEL";
    e.automation_id = "btnOk";
    e.path = std::vector<EvidenceStep>{{"TForm", "Window", false}, {"TPanel", "Pane", false}};
    e.sibling_index = 1;
    e.point = Point{210, 110};
    const Resolution r = resolve_by_evidence(form(), e);
    ASSERT_EQ(r.status, ResolutionStatus::found);
    EXPECT_EQ(r.score, 18u);  // every clue: the highest score there is
    EXPECT_EQ(r.signals, (Signals{"className", "controlType", "parentName", "name", "automationId", "path",
                                  "siblingIndex", "position"}));
}

TEST(ResolveByEvidence, KeepsFiveBestInTreeOrderAndCountsAll) {
    std::vector<ElementNode> rows;
    for (int i = 0; i < 8; ++i) rows.push_back(n("r" + std::to_string(i), "Button", "TButton", "Sil"));
    rows[6].info.name = "Kaydet";
    const ElementNode root = n("w0", "Window", "TForm", "Form", {n("w1", "Pane", "TPanel", std::nullopt, rows)});
    Evidence e = button();
    e.sibling_index = 6;  // a hint only: every button stays a candidate
    const Resolution r = resolve_by_evidence(root, e);
    EXPECT_EQ(r.status, ResolutionStatus::found);
    EXPECT_EQ(refs_of(r), (std::vector<std::string>{"r6", "r0", "r1", "r2", "r3"}));
    EXPECT_EQ(r.considered, 8u);
}

TEST(AncestorsOfRef, DepthFirstChain) {
    const ElementNode root = form();
    auto chain = ancestors_of_ref(root, "w6");
    ASSERT_TRUE(chain);
    std::vector<std::string> refs;
    for (const ElementNode* node : *chain) refs.push_back(node->info.ref);
    EXPECT_EQ(refs, (std::vector<std::string>{"w0", "w5"}));
    EXPECT_EQ(ancestors_of_ref(root, "w0"), std::vector<const ElementNode*>{});
    EXPECT_FALSE(ancestors_of_ref(root, "w99"));
}

TEST(EvidenceReadOptions, PruneListsUnlessTheEvidenceMayNameARow) {
    struct Case {
        const char* what;
        Evidence evidence;
        bool prune;
    };
    auto with = [](std::string control_type, auto change) {
        Evidence e;
        e.class_name = "X";
        e.control_type = std::move(control_type);
        change(e);
        return e;
    };
    auto nothing = [](Evidence&) {};
    const Case cases[] = {
        {"button", with("Button", nothing), true},
        {"list item", with("ListItem", nothing), false},
        {"header", with("Header", nothing), false},
        {"parent name", with("Button", [](Evidence& e) { e.parent_name = "Panel"; }), false},
        {"path of panes",
         with("Button",
              [](Evidence& e) {
                  e.path = std::vector<EvidenceStep>{{"TForm", "Window", false}, {"TPanel", "Pane", false}};
              }),
         true},
        {"path through a grid class",
         with("Button",
              [](Evidence& e) {
                  e.path = std::vector<EvidenceStep>{{"TcxGRID", "Pane", false}};
              }),
         false},
        {"path through a table",
         with("Button",
              [](Evidence& e) {
                  e.path = std::vector<EvidenceStep>{{"T", "Table", false}};
              }),
         false},
    };
    for (const auto& c : cases) {
        const TreeLimits limits = evidence_read_options(c.evidence);
        EXPECT_EQ(limits, (TreeLimits{8000, 14, c.prune, false})) << c.what;
    }
}

TEST(SerializeResolution, MembersByStatus) {
    Resolution not_found;
    not_found.candidates = {{"w4", 0, {"className", "controlType"}}};
    not_found.considered = 2;
    EXPECT_EQ(serialize_resolution(not_found).dump(),
              R"({"candidates":[{"ref":"w4","score":0,"signals":["className","controlType"]}],"considered":2,)"
              R"("signals":[],"status":"NOT_FOUND"})");

    const Resolution found = resolve_by_evidence(form(), button("İptal"));
    const auto json = serialize_resolution(found);
    EXPECT_EQ(json["status"], "FOUND");
    EXPECT_EQ(json["score"], 8);
    EXPECT_EQ(json["element"], serialize_element_info(found.element.value()));
    EXPECT_EQ(json["signals"], nlohmann::json({"className", "controlType", "name"}));
}

}  // namespace
}  // namespace helvo::agent
