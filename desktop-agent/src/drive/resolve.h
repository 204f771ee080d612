#pragma once
// Finding an element again from a recorded description (Evidence): every element of a snapshot whose class name
// and control type equal the evidence's is a candidate, rejected or scored by the other clues (parent name, name,
// automation id, ancestor path, sibling index, screen point); the best score wins when it is unique.
//
// Weights: name 8, automation id 4, parent name 2, path 2, sibling index 1, position 1. Names are compared through
// the Turkish fold (same_name), class names and control types byte for byte. The root of the searched tree is
// never a candidate.
//
// Threading: pure functions over a snapshot the caller owns; any thread. A Candidate points into the searched
// tree and is valid only as long as that tree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/element.h"
#include "core/records.h"

namespace helvo::agent {

// True when both texts fold (fold_turkish) to the same bytes: case, the four Turkish i-letters and a combining dot
// above do not count; blanks do.
bool same_name(std::string_view a, std::string_view b);

// The limits of a tree read that searches for `evidence`: 8000 nodes, depth 14, no batch; rows of lists and grids
// pruned unless the evidence may name a row (its control type is a row or header type, it has a parent name, or a
// step of its path is list-like).
TreeLimits evidence_read_options(const Evidence& evidence);

// One element that passed the evidence's hard requirements.
struct Candidate {
    const ElementNode* node = nullptr;
    uint32_t score = 0;
    std::vector<std::string_view> signals;  // static texts: "className", "controlType", then what else matched
};

// The walk under `node` (the node itself is not scored): appends the candidates in tree order and counts in
// `considered` every element whose class name and control type equal the evidence's. `ancestors` holds the path
// from the search root down to `node`, `node` included (the caller passes it empty and `node` is pushed here).
void score_candidates(const Evidence& evidence, const ElementNode& node, std::vector<const ElementNode*>& ancestors,
                      std::vector<Candidate>& candidates, uint64_t& considered);

enum class ResolutionStatus : uint8_t { found, not_found, ambiguous };

// "FOUND", "NOT_FOUND", "AMBIGUOUS".
std::string_view resolution_status_text(ResolutionStatus status);

struct CandidateSummary {
    std::string ref;
    uint32_t score = 0;
    std::vector<std::string_view> signals;
    friend bool operator==(const CandidateSummary&, const CandidateSummary&) = default;
};

struct Resolution {
    ResolutionStatus status = ResolutionStatus::not_found;
    std::optional<ElementInfo> element;        // only when found
    std::optional<uint32_t> score;             // only when found
    std::vector<std::string_view> signals;     // the best candidate's when found, else empty
    std::vector<CandidateSummary> candidates;  // at most 5, best first, tree order among equal scores
    uint64_t considered = 0;
};

inline constexpr size_t max_kept_candidates = 5;

// Scores the tree below `root`: FOUND when one candidate scores highest, AMBIGUOUS when the two best tie,
// NOT_FOUND without candidates.
Resolution resolve_by_evidence(const ElementNode& root, const Evidence& evidence);

// The element found in a tree, with the root of the tree it was found in (the step acting on it keeps the tree).
struct TargetRead {
    ElementInfo element;
    ElementNode root;
};

// The chain of nodes above the node carrying `ref` (root first, parent last; empty when the root carries it), or
// none when no node does. Depth first, children in order.
std::optional<std::vector<const ElementNode*>> ancestors_of_ref(const ElementNode& root, std::string_view ref);

// {"candidates", "considered", "element" (found only), "score" (found only), "signals", "status"}.
nlohmann::json serialize_resolution(const Resolution& resolution);

}  // namespace helvo::agent
