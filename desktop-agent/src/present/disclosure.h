#pragma once
// Name disclosure: which text about an element may leave the agent. Names of structure (buttons, menus, tabs,
// headers, known window titles) stay readable so that elements can be found again; values and free texts of the
// target (patient data) leave only as a shape ("[tarih]", "[metin, 12 kr]", ...). The application profile widens
// what is shown: known titles, title patterns, safe classes, safe name patterns, tree item depth, readable
// containers.
//
// The decision reads the element itself and the context inherited from its ancestors; never a context that
// includes the element. A profile pattern that fails to match (its match limits were hit) counts as no match, so a
// failure can only hide a name, never show one.
//
// Threading: pure; any thread.

#include <optional>
#include <string>

#include "core/element.h"
#include "present/snapshot.h"

namespace helvo::agent {

// At most one of name and name_shape is set.
struct Disclosure {
    std::optional<std::string> name;
    std::optional<std::string> name_shape;
    std::optional<std::string> automation_id;
    friend bool operator==(const Disclosure&, const Disclosure&) = default;
};

Disclosure disclose_element(const SnapshotOptions& options, const ElementProps& element, const NameContext& parent);

// "^[A-Za-z_][A-Za-z0-9_]*$", compiled on first use.
bool is_identifier(std::string_view text);

}  // namespace helvo::agent
