#pragma once
// Desktop events of a target process on Windows: each watch is a thread "gozlem-win" with out-of-context window
// event hooks on the process, raw mouse input (only when clicks are watched) and a wait for the process to end.
// The event table is in logic/event_rules. No Windows header here.

#include <memory>

#include "backend/backend.h"

namespace helvo::agent::win {

std::shared_ptr<EventSource> make_windows_event_source();

}  // namespace helvo::agent::win
