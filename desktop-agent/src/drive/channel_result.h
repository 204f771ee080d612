#pragma once
// The answers of drive.readChannel that no step run builds: the failure reply of the export-file wait.
// Every other channel answers with the step report of its run (drive/outcomes.h).
//
// Pure functions; any thread.

#include <chrono>

#include <nlohmann/json.hpp>

#include "drive/outcomes.h"

namespace helvo::agent {

// {ok false, reason, system, message, detail {}, interruptions [], elapsedMs since `start`, data {confirmations []}}.
nlohmann::json channel_reply(SteadyClock::time_point start, DriveCode code, SteadyClock::time_point now);

}  // namespace helvo::agent
