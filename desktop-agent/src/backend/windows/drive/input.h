#pragma once
// Real input and the user-input watcher. The watcher is a thread "girdi-izleme" that receives the raw input of
// the machine's own mouse and keyboard through a message-only window and raises a flag at the first packet that
// carries a device handle (injected input, ours included, carries none). Real input is sent only while it runs.
// Needs no UI Automation. No Windows header here.
//
// Threading: an InputWatch belongs to one backend's worker thread; its flag is written by the watcher thread
// (atomic exchange) and read by the worker.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "core/records.h"
#include "backend/windows/logic/drive_rules.h"
#include "core/thread_start.h"

namespace helvo::agent::win {

class InputWatch {
public:
    InputWatch() = default;
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;
    ~InputWatch() { stop(); }

    // Stops a running watcher; with on, starts a fresh one (its flag false).
    std::expected<void, AgentError> set(bool on);
    void stop();
    bool running() const { return running_.has_value(); }
    bool user_input_seen() const { return running_ && running_->seen->load(); }

private:
    struct Running {
        std::shared_ptr<std::atomic<bool>> seen;
        JoinableThread thread;
        std::uint32_t thread_id = 0;
    };
    std::optional<Running> running_;
};

// The cursor to the point, then the click's inputs in one call (the watcher must run).
std::expected<void, AgentError> send_mouse_inputs(ScreenPoint point, ClickKind kind);
// The stroke's inputs in one call; INTERNAL while the watcher is off.
std::expected<void, AgentError> send_key_inputs(const InputWatch& watch, const KeyStroke& key);

}  // namespace helvo::agent::win
