#pragma once
// The Agent record: the state the request loop keeps between requests, lent to one request handler at a time.
//
// Threading: the record belongs to the main thread (the request loop) alone. What it shares with other threads it
// holds through shared handles: DriveControl, Worker, MessageWriter, the AwakeHandle's state.

#include <memory>
#include <optional>

#include "backend/backend.h"
#include "backend/worker.h"
#include "core/protocol.h"
#include "drive/drive_control.h"
#include "observe/observation.h"
#include "requests/attach.h"

namespace helvo::agent {

inline constexpr const char* agent_version = "0.1.0";
inline constexpr int protocol_version = 1;

// The keep-awake thread's handle belongs to the runtime; handlers never touch it.
class AwakeHandle;

// The state the loop keeps between requests.
struct Agent {
    // None until the first successful target.attach; replaced by each later one.
    std::optional<AttachedTarget> target;
    std::unique_ptr<ObservationSession> observation;
    PlatformInfo platform;
    std::unique_ptr<AwakeHandle> awake;
    std::shared_ptr<Worker> worker;
    std::shared_ptr<DriveControl> drive;
    std::shared_ptr<EventSource> events;
    std::optional<MessageWriter> writer;
    bool allow_clipboard = false;
    bool allow_input = false;

    Agent() = default;
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;
    // Stops an observation still held, then closes the keep-awake channel and waits for "guc"; the worker, drive
    // and writer handles go last. A worker thread hung in a job is not awaited.
    ~Agent();
};

}  // namespace helvo::agent
