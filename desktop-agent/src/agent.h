#pragma once
// The agent's whole life: start-up, the announcement, the request loop and every exit code.
//
// Threading: the Agent record belongs to the main thread (the request loop) alone and is lent to the dispatcher
// one request at a time. What it shares with other threads it holds through shared handles: DriveControl, Worker,
// MessageWriter, the AwakeHandle's state.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "awake.h"
#include "requests/agent_state.h"
#include "backend/backend.h"
#include "drive/drive_control.h"
#include "core/protocol.h"
#include "stdin_reader.h"
#include "backend/worker.h"

namespace helvo::agent {

inline constexpr int exit_ok = 0;
inline constexpr int exit_usage = 2;
inline constexpr int exit_panic = 70;
inline constexpr int exit_recycle = 75;
// A panic before the guarded part of the start-up (the fake desktop's effect scheduler could not start).
inline constexpr int exit_start_panic = 101;

inline constexpr const char* usage_message =
    "kullanım: helvo-desktop-agent [--allow-clipboard] [--allow-input] [--fake <fikstür.json>]";

struct LaunchOptions {
    bool allow_clipboard = false;
    bool allow_input = false;
    std::optional<std::string> fixture;  // --fake FILE
    friend bool operator==(const LaunchOptions&, const LaunchOptions&) = default;
};

// The arguments after the program name; the usage message on error.
std::expected<LaunchOptions, std::string> parse_command_line(const std::vector<std::string>& args);

// Builds the Agent from the factory (platform, event source, keep-awake thread, drive state with its stop probe,
// worker). `timing` is for tests.
std::unique_ptr<Agent> make_agent(std::shared_ptr<BackendFactory> factory, const LaunchOptions& options,
                                  KeepAwakeTiming timing = {});

// The event that announces the agent.
AgentMessage ready_message(const Agent& agent);
// The error line of a caught panic on the main thread.
AgentMessage send_panic_error();

// The request loop over the request input until its end, a failed write, shutdown or a recycle; returns the exit
// code (0 or 75).
int run_request_loop(Agent& agent, RequestInput& input, const MessageWriter& writer);

// Runs the guarded part of the main thread: a panic is logged, answered with the AGENT_PANIC line (id null) and
// turned into exit code 70.
int run_guarded(const MessageWriter& writer, const std::function<int()>& body);

// Standard streams and environment of one run (the process's own outside tests).
struct AgentIo {
    std::unique_ptr<ByteSource> input;
    std::unique_ptr<ByteSink> output;
    const char* log_env = nullptr;  // value of HELVO_AGENT_LOG, null when unset
};

// The whole run; returns the exit code. Threads it started (stdin, hotkey) may still run: the caller ends the
// process with quick_exit after flushing.
int agent_main(const std::vector<std::string>& args, AgentIo io);

}  // namespace helvo::agent
