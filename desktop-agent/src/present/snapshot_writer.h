#pragma once
// Writes element records straight into compact JSON text, byte for byte as the JSON values of element.h would
// be written (members in ascending key order, bounds through the shortest round-trip form with ".0" on whole
// values and null for non-finite ones, the same string escapes), without building a value tree first: a snapshot
// of thousands of elements costs several times less this way.
//
// Each writer appends to `out` and returns false when a text of the record is not valid UTF-8; `out` may then
// hold part of the record and the caller discards it.
//
// Threading: pure; any thread.

#include <string>

#include "core/element.h"

namespace helvo::agent {

bool append_snapshot_json(std::string& out, const Snapshot& snapshot);
bool append_element_node_json(std::string& out, const ElementNode& node);
bool append_element_info_json(std::string& out, const ElementInfo& info);
// A number of element bounds, as json::format_double writes it (a fast path for whole thousandths).
void append_bounds_number(std::string& out, double value);

}  // namespace helvo::agent
