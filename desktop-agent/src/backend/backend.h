#pragma once
// The desktop interface of the agent. Every piece of desktop work goes through a Backend; two implementations
// exist (the Windows one on UI Automation, window messages and input injection, and the scripted fake). Beside it
// stand the BackendFactory the agent keeps for its whole life, the EventSource that delivers raw desktop events,
// and the KeepAwake switch.
//
// Failure rules the callers rely on:
//  - UNSUPPORTED_ACTION means "this way is not available on this element": the caller tries its next way. No
//    other code is read like that.
//  - INTERNAL makes the caller throw the worker and its backend away; implementations use it only for faults
//    after which the backend should be rebuilt.
//  - After any failed operation a job asks process_alive again and answers TARGET_GONE when the process has
//    ended, so implementations need not detect a vanished process in every operation.
//  - References handed out by read_tree, read_focus_chain, element_at_point, element_for_window,
//    read_tree_by_path and element_with_path are accepted by every element operation of the same backend until
//    forget_refs; a reference whose element has gone answers ELEMENT_GONE, an unknown one UNKNOWN_REF.
// Operations documented "never fails" return their value directly.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/desktop_event.h"
#include "core/element.h"
#include "core/records.h"
#include "core/errors.h"

namespace helvo::agent {

// Result of keyboard_focus_in_target.
struct KeyboardFocus {
    bool foreground_in_target = false;  // the foreground window belongs to the process
    bool focus_in_element = false;      // the keyboard focus is on the element or inside it
    friend bool operator==(const KeyboardFocus&, const KeyboardFocus&) = default;
};

// Threading: a Backend is created on a worker thread by BackendFactory::create_backend and used only on that
// thread, one call at a time (the worker lock serialises callers). Implementations may run threads of their own
// inside an operation but join or detach them before it returns. The order of the operations below is the
// interface's fixed slot order.
class Backend {
public:
    virtual ~Backend() = default;

    // 0. "windows" or "fake".
    virtual std::string backend_name() = 0;
    // 1. Every running process.
    virtual std::expected<std::vector<ProcessEntry>, AgentError> list_processes() = 0;
    // 2. True while the process exists and has not exited; denied access counts as alive. Never fails.
    virtual bool process_alive(uint32_t pid) = 0;
    // 3. TARGET_GONE when the process is gone; denied access gives token_access_denied, not an error.
    virtual std::expected<TargetIntegrity, AgentError> process_integrity(uint32_t pid) = 0;
    // 4. The agent's own level; unknown when it cannot be read. Never fails.
    virtual IntegrityLevel own_integrity() = 0;
    // 5. The process's top-level windows in a stable order (the index of TopWindowScope and mdi_child_classes).
    virtual std::expected<std::vector<TopWindow>, AgentError> process_windows(uint32_t pid) = 0;
    // 6. The elements below the scope's start within the limits, each with a fresh reference.
    virtual std::expected<TreeRead, AgentError> read_tree(uint32_t pid, const TreeScope& scope,
                                                          const TreeLimits& limits) = 0;
    // 7. The focused element and its ancestors, top-level ancestor first; none when it is not in the process.
    virtual std::expected<std::optional<std::vector<ElementProps>>, AgentError> read_focus_chain(uint32_t pid) = 0;
    // 8. The element at a screen point as a chain like read_focus_chain.
    virtual std::expected<std::optional<std::vector<ElementProps>>, AgentError> element_at_point(uint32_t pid,
                                                                                                 int32_t x,
                                                                                                 int32_t y) = 0;
    // 9. The element of a window of the process as a chain like read_focus_chain.
    virtual std::expected<std::optional<std::vector<ElementProps>>, AgentError> element_for_window(
        uint32_t pid, uint64_t window_handle) = 0;
    // 10. Names of the control patterns the element supports.
    virtual std::expected<std::vector<std::string>, AgentError> element_patterns(uint32_t pid,
                                                                                 std::string_view ref) = 0;
    // 11. One result per message, in order. Only reference problems fail the whole call.
    virtual std::expected<std::vector<MessageProbeResult>, AgentError> probe_window_message(
        uint32_t pid, std::string_view ref, const std::vector<ProbeMessage>& messages) = 0;
    // 12. Whether clipboard history or cloud clipboard is on for the user. Never fails.
    virtual bool clipboard_history_enabled() = 0;
    // 13. What the clipboard looks like from the process, never its content.
    virtual std::expected<ClipboardReading, AgentError> read_clipboard_shape(uint32_t pid) = 0;
    // 14. Empties the reference table. Never fails.
    virtual void forget_refs() = 0;
    // 15. Whether the top-level ancestor of the foreground window belongs to the process.
    virtual std::expected<bool, AgentError> foreground_in_target(uint32_t pid) = 0;
    // 16. None when the focused element does not belong to the process.
    virtual std::expected<std::optional<FocusSummary>, AgentError> focused_element_summary(uint32_t pid) = 0;
    // 17. Classes of the visible children of the "MDIClient" window below that top-level window.
    virtual std::expected<std::vector<std::string>, AgentError> mdi_child_classes(uint32_t pid,
                                                                                  uint64_t top_window_index) = 0;
    // 18. Follows the steps' class names down from a visible top-level window of the first step's class and
    // reads the subtrees found at the end of the path.
    virtual std::expected<std::vector<TreeRead>, AgentError> read_tree_by_path(uint32_t pid,
                                                                               const std::vector<EvidenceStep>& path,
                                                                               const TreeLimits& limits) = 0;
    // 19. The element's properties and its ancestor path.
    virtual std::expected<ElementWithPath, AgentError> element_with_path(uint32_t pid, std::string_view ref) = 0;
    // 20. Performs the action through its pattern.
    virtual std::expected<void, AgentError> act_by_pattern(uint32_t pid, std::string_view ref,
                                                           const PatternAction& action) = 0;
    // 21. Scrolls the element into view.
    virtual std::expected<void, AgentError> bring_into_view(uint32_t pid, std::string_view ref) = 0;
    // 22. Closes the window element.
    virtual std::expected<void, AgentError> close_window(uint32_t pid, std::string_view ref) = 0;
    // 23. Posts a left press and release to the element's window at its centre.
    virtual std::expected<void, AgentError> post_click(uint32_t pid, std::string_view ref) = 0;
    // 24. Posts a click of the kind at the centre or at the offset from the top-left corner; BAD_REQUEST when
    // the offset lies outside the element.
    virtual std::expected<void, AgentError> post_click_at(uint32_t pid, std::string_view ref, ClickKind kind,
                                                          std::optional<OffsetPx> offset) = 0;
    // 25. Whether the element at the click point is the element itself or inside it, in the process.
    virtual std::expected<bool, AgentError> point_hits_target(uint32_t pid, std::string_view ref,
                                                              std::optional<OffsetPx> offset) = 0;
    // 26. Real mouse input; refused with INTERNAL while the input watcher is off.
    virtual std::expected<void, AgentError> send_mouse_click(uint32_t pid, std::string_view ref, ClickKind kind,
                                                             std::optional<OffsetPx> offset) = 0;
    // 27. Sets the text of the element's window with the set-text message.
    virtual std::expected<void, AgentError> post_set_text(uint32_t pid, std::string_view ref,
                                                          std::string_view text) = 0;
    // 28. The Value pattern's value; UNSUPPORTED_ACTION without the pattern.
    virtual std::expected<std::optional<std::string>, AgentError> read_value_pattern(uint32_t pid,
                                                                                     std::string_view ref) = 0;
    // 29. The window text of the element's window.
    virtual std::expected<std::string, AgentError> send_get_text(uint32_t pid, std::string_view ref) = 0;
    // 30. Whether the foreground window is the process's and whether the focus is on or inside the element.
    virtual std::expected<KeyboardFocus, AgentError> keyboard_focus_in_target(uint32_t pid, std::string_view ref) = 0;
    // 31. Gives the element keyboard focus.
    virtual std::expected<void, AgentError> set_focus(uint32_t pid, std::string_view ref) = 0;
    // 32. Real keyboard input to whatever has focus; refused with INTERNAL while the input watcher is off.
    virtual std::expected<void, AgentError> send_key(const KeyStroke& key) = 0;
    // 33. Starts (with a cleared user-input flag) or stops the user-input watcher.
    virtual std::expected<void, AgentError> set_input_watch(bool on) = 0;
    // 34. True when the watcher runs and has seen real user input since it started. Never fails.
    virtual bool user_input_seen() = 0;
    // 35. Saves every clipboard format into the backup slot; gives the clipboard sequence number.
    virtual std::expected<uint32_t, AgentError> backup_clipboard() = 0;
    // 36. The current clipboard sequence number. Never fails.
    virtual uint32_t clipboard_sequence() = 0;
    // 37. Sends the copy message to the element's window.
    virtual std::expected<void, AgentError> send_copy_message(uint32_t pid, std::string_view ref) = 0;
    // 38. The clipboard text when its owner is the process.
    virtual std::expected<ClipboardText, AgentError> read_clipboard_text(uint32_t pid) = 0;
    // 39. Takes the backup out of the slot and writes it back only when the clipboard is still as the process
    // left it (same sequence, owner in the process); INTERNAL when the slot is empty.
    virtual std::expected<bool, AgentError> restore_clipboard(uint32_t expected_sequence, uint32_t pid) = 0;
    // 40. Empties the backup slot without writing. Never fails.
    virtual void discard_clipboard_backup() = 0;
};

// A running event watch. stop_watch ends the delivery and waits for the delivering thread to end; it is called
// once. Implementations also stop in their destructor when stop_watch was not called, so a dropped watch never
// leaves a thread sending.
// Threading: stop_watch is called from the thread that holds the watch (request loop or worker).
class EventWatch {
public:
    virtual ~EventWatch() = default;
    virtual void stop_watch() = 0;
};

// Delivers the selected desktop events of one process into a channel, from a thread of its own, until the watch
// is stopped or the channel's receiver is gone.
// Threading: start_watch may be called from the request loop and from worker threads, also concurrently.
class EventSource {
public:
    virtual ~EventSource() = default;
    virtual std::expected<std::unique_ptr<EventWatch>, AgentError> start_watch(uint32_t pid, const WatchFilter& filter,
                                                                               DesktopEventSender sender) = 0;
};

// Keeps the computer and the display awake while on.
// Threading: called from the keep-awake thread only.
class KeepAwake {
public:
    virtual ~KeepAwake() = default;
    virtual void set_awake(bool on) = 0;
};

// Builds backends and describes the platform; lives as long as the agent.
// Threading: shared by the request loop and every worker thread; every member may be called from any thread.
// create_backend is called on the worker thread that will use the backend, once per worker thread.
class BackendFactory {
public:
    virtual ~BackendFactory() = default;
    virtual std::expected<std::unique_ptr<Backend>, AgentError> create_backend() = 0;
    virtual PlatformInfo describe_platform() = 0;
    // None on a platform without desktop events; the requests that need them then answer UNSUPPORTED_PLATFORM.
    virtual std::shared_ptr<EventSource> event_source() = 0;
    virtual std::shared_ptr<KeepAwake> keep_awake() = 0;
};

}  // namespace helvo::agent
