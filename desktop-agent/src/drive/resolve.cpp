#include "drive/resolve.h"

#include <algorithm>
#include <array>

#include "core/tree_helpers.h"
#include "common/text_fold.h"

namespace helvo::agent {

namespace {

constexpr uint32_t kNameWeight = 8;
constexpr uint32_t kAutomationIdWeight = 4;
constexpr uint32_t kParentNameWeight = 2;
constexpr uint32_t kPathWeight = 2;
constexpr uint32_t kSiblingIndexWeight = 1;
constexpr uint32_t kPositionWeight = 1;

constexpr std::array<std::string_view, 5> kRowControlTypes = {"TreeItem", "ListItem", "DataItem", "HeaderItem",
                                                              "Header"};

bool same_optional_name(const std::optional<std::string>& have, const std::string& want) {
    return have && same_name(*have, want);
}

bool path_matches(const std::vector<EvidenceStep>& path, const std::vector<const ElementNode*>& ancestors) {
    if (path.size() != ancestors.size()) return false;
    for (size_t k = 0; k < path.size(); ++k) {
        const ElementInfo& a = ancestors[k]->info;
        if (path[k].class_name != a.class_name || path[k].control_type.value_or("") != a.control_type) return false;
    }
    return true;
}

// Right and bottom edges lie outside the rectangle.
bool point_inside(const Point& p, const PixelRect& r) {
    const double left = r.left;
    const double top = r.top;
    return p.x >= left && p.y >= top && p.x < left + r.width && p.y < top + r.height;
}

// The candidate the child makes, or none when a clue rejects it.
std::optional<Candidate> score_child(const Evidence& e, const ElementNode& child, const ElementNode& parent,
                                     const std::vector<const ElementNode*>& ancestors, uint64_t sibling_index) {
    Candidate c{&child, 0, {"className", "controlType"}};
    if (e.parent_name) {
        if (!same_optional_name(parent.info.name, *e.parent_name)) return std::nullopt;
        c.score += kParentNameWeight;
        c.signals.push_back("parentName");
        // Under a named parent the sibling index is a requirement, not a hint.
        if (e.sibling_index && *e.sibling_index != sibling_index) return std::nullopt;
    }
    if (e.name) {
        if (!same_optional_name(child.info.name, *e.name)) return std::nullopt;
        c.score += kNameWeight;
        c.signals.push_back("name");
    }
    if (e.automation_id && child.info.automation_id) {
        if (*child.info.automation_id != *e.automation_id) return std::nullopt;
        c.score += kAutomationIdWeight;
        c.signals.push_back("automationId");
    }
    if (e.path && path_matches(*e.path, ancestors)) {
        c.score += kPathWeight;
        c.signals.push_back("path");
    }
    if (e.sibling_index && *e.sibling_index == sibling_index) {
        c.score += kSiblingIndexWeight;
        c.signals.push_back("siblingIndex");
    }
    // The point is in screen pixels: it is tested against the element's pixel rectangle as read, never against
    // the written window fractions.
    if (e.point && child.screen_rect && point_inside(*e.point, *child.screen_rect)) {
        c.score += kPositionWeight;
        c.signals.push_back("position");
    }
    return c;
}

bool find_path(const ElementNode& node, std::string_view ref, std::vector<const ElementNode*>& chain) {
    if (node.info.ref == ref) return true;
    chain.push_back(&node);
    for (const ElementNode& child : node.children)
        if (find_path(child, ref, chain)) return true;
    chain.pop_back();
    return false;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) { return fold_turkish(a) == fold_turkish(b); }

TreeLimits evidence_read_options(const Evidence& evidence) {
    bool prune = true;
    if (std::find(kRowControlTypes.begin(), kRowControlTypes.end(), evidence.control_type) != kRowControlTypes.end())
        prune = false;
    if (evidence.parent_name) prune = false;
    if (evidence.path) {
        for (const EvidenceStep& step : *evidence.path)
            if (is_grid_like(step.control_type.value_or(""), step.class_name)) prune = false;
    }
    return TreeLimits{8000, 14, prune, false};
}

void score_candidates(const Evidence& evidence, const ElementNode& node, std::vector<const ElementNode*>& ancestors,
                      std::vector<Candidate>& candidates, uint64_t& considered) {
    ancestors.push_back(&node);
    // Siblings seen so far by kind (class name and control type): the first of each kind and how many there were.
    // Kinds are few even under a list of thousands of rows, so a scan of them stays short.
    std::vector<std::pair<const ElementInfo*, uint64_t>> kinds;
    for (const ElementNode& child : node.children) {
        auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) {
            return k.first->class_name == child.info.class_name && k.first->control_type == child.info.control_type;
        });
        if (kind == kinds.end()) kind = kinds.insert(kinds.end(), {&child.info, 0});
        const uint64_t sibling_index = kind->second++;
        if (child.info.class_name == evidence.class_name && child.info.control_type == evidence.control_type) {
            ++considered;
            if (auto c = score_child(evidence, child, node, ancestors, sibling_index))
                candidates.push_back(std::move(*c));
        }
        score_candidates(evidence, child, ancestors, candidates, considered);
    }
    ancestors.pop_back();
}

std::string_view resolution_status_text(ResolutionStatus status) {
    switch (status) {
        case ResolutionStatus::found: return "FOUND";
        case ResolutionStatus::ambiguous: return "AMBIGUOUS";
        case ResolutionStatus::not_found: return "NOT_FOUND";
    }
    return "NOT_FOUND";
}

Resolution resolve_by_evidence(const ElementNode& root, const Evidence& evidence) {
    Resolution r;
    std::vector<Candidate> candidates;
    std::vector<const ElementNode*> ancestors;
    score_candidates(evidence, root, ancestors, candidates, r.considered);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    for (size_t i = 0; i < candidates.size() && i < max_kept_candidates; ++i)
        r.candidates.push_back(
            CandidateSummary{candidates[i].node->info.ref, candidates[i].score, candidates[i].signals});
    if (candidates.empty()) return r;
    if (candidates.size() > 1 && candidates[0].score == candidates[1].score) {
        r.status = ResolutionStatus::ambiguous;
        return r;
    }
    r.status = ResolutionStatus::found;
    r.element = candidates[0].node->info;
    r.score = candidates[0].score;
    r.signals = candidates[0].signals;
    return r;
}

std::optional<std::vector<const ElementNode*>> ancestors_of_ref(const ElementNode& root, std::string_view ref) {
    std::vector<const ElementNode*> chain;
    if (!find_path(root, ref, chain)) return std::nullopt;
    return chain;
}

nlohmann::json serialize_resolution(const Resolution& r) {
    nlohmann::json candidates = nlohmann::json::array();
    for (const CandidateSummary& c : r.candidates)
        candidates.push_back(nlohmann::json{{"ref", c.ref}, {"score", c.score}, {"signals", c.signals}});
    nlohmann::json out{{"candidates", std::move(candidates)},
                       {"considered", r.considered},
                       {"signals", r.signals},
                       {"status", resolution_status_text(r.status)}};
    if (r.element) out["element"] = serialize_element_info(*r.element);
    if (r.score) out["score"] = *r.score;
    return out;
}

}  // namespace helvo::agent
