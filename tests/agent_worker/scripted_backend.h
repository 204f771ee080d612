#pragma once
// A backend for tests whose answers a test writes down beforehand: processes, windows, integrity levels, failures
// per operation (lasting, or a queue of answers one per call), a process that ends when a given operation runs.
// Every operation call is logged by name so a test can check order and absence; the actions and the real input
// also log their arguments. The factory builds backends over one shared Script and can be told to throw or
// refuse.
//
// Threading: the Script is shared by the test thread and the worker threads; every member takes its mutex.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "core/protocol.h"

namespace helvo::agent::testing {

class Script {
public:
    std::vector<ProcessEntry> processes;
    std::set<uint32_t> dead;                        // pids whose process has ended
    std::map<uint32_t, TargetIntegrity> integrity;  // absent: medium
    IntegrityLevel own = IntegrityLevel::medium;
    std::map<uint32_t, std::vector<TopWindow>> windows;  // absent: none
    std::map<std::string, AgentError> failures;          // operation name -> its answer
    std::map<std::string, uint32_t> kills;               // operation name -> pid that ends when it runs
    std::optional<std::vector<ElementProps>> focus_chain;
    bool clipboard_history = false;
    ClipboardReading clipboard;           // what read_clipboard_shape reports
    std::map<uint64_t, TreeRead> trees;   // by top-window index; absent: an empty read
    std::vector<uint64_t> tree_reads;     // the top-window indexes read, in order
    std::vector<TreeLimits> tree_limits;  // the limits of every read, in order
    // Answers of the window questions; absent: UNSUPPORTED_ACTION.
    std::optional<std::vector<std::string>> mdi_children;
    std::optional<bool> foreground;
    std::optional<FocusSummary> focus;
    // Element questions by reference; absent: UNKNOWN_REF.
    std::map<std::string, ElementWithPath> elements;
    std::map<std::string, TreeRead> element_trees;     // read_tree of an element scope, by reference
    std::vector<TreeRead> path_reads;                  // what every read_tree_by_path answers
    std::vector<std::vector<EvidenceStep>> path_asks;  // the window paths asked for, in order

    // Answers taken one per call before `failures` is looked at: an error, or none for success.
    std::map<std::string, std::deque<std::optional<AgentError>>> answers;
    // Runs at the start of every operation, with the script locked: it may change the script's fields directly
    // (raise user input on the third key, make the element gone after the first click, ...).
    std::function<void(const std::string& op)> on_call;
    // The actions and the real input succeed unless scripted otherwise; each call's arguments are kept here in
    // call order, one line per call ("act_by_pattern Invoke e1", "send_key Char:a", "post_click_at Click e1 3,4").
    std::vector<std::string> acts;
    bool point_hits = true;                            // point_hits_target
    std::deque<KeyboardFocus> keyboard_focus_answers;  // taken one per call before `keyboard_focus`
    KeyboardFocus keyboard_focus{true, true};
    bool input_watch = false;  // set by set_input_watch; real input is refused while off
    bool user_input = false;   // seen by user_input_seen while the watch runs; cleared by its start

    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }
    std::vector<std::string> calls() {
        std::lock_guard guard(mutex);
        return log;
    }
    void note(const std::string& op) { log.push_back(op); }

    std::mutex mutex;
    std::vector<std::string> log;
};

// The backend for one worker thread.
class ScriptedBackend final : public Backend {
public:
    explicit ScriptedBackend(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    std::string backend_name() override { return "scripted"; }
    std::expected<std::vector<ProcessEntry>, AgentError> list_processes() override;
    bool process_alive(uint32_t pid) override;
    std::expected<TargetIntegrity, AgentError> process_integrity(uint32_t pid) override;
    IntegrityLevel own_integrity() override;
    std::expected<std::vector<TopWindow>, AgentError> process_windows(uint32_t pid) override;
    std::expected<TreeRead, AgentError> read_tree(uint32_t pid, const TreeScope&, const TreeLimits&) override;
    std::expected<std::optional<std::vector<ElementProps>>, AgentError> read_focus_chain(uint32_t pid) override;
    std::expected<std::optional<std::vector<ElementProps>>, AgentError> element_at_point(uint32_t, int32_t,
                                                                                         int32_t) override;
    std::expected<std::optional<std::vector<ElementProps>>, AgentError> element_for_window(uint32_t, uint64_t) override;
    std::expected<std::vector<std::string>, AgentError> element_patterns(uint32_t pid, std::string_view ref) override;
    std::expected<std::vector<MessageProbeResult>, AgentError> probe_window_message(
        uint32_t pid, std::string_view ref, const std::vector<ProbeMessage>& messages) override;
    bool clipboard_history_enabled() override;
    std::expected<ClipboardReading, AgentError> read_clipboard_shape(uint32_t pid) override;
    void forget_refs() override;
    std::expected<bool, AgentError> foreground_in_target(uint32_t) override;
    std::expected<std::optional<FocusSummary>, AgentError> focused_element_summary(uint32_t) override;
    std::expected<std::vector<std::string>, AgentError> mdi_child_classes(uint32_t, uint64_t) override;
    std::expected<std::vector<TreeRead>, AgentError> read_tree_by_path(uint32_t, const std::vector<EvidenceStep>&,
                                                                       const TreeLimits&) override;
    std::expected<ElementWithPath, AgentError> element_with_path(uint32_t, std::string_view) override;
    std::expected<void, AgentError> act_by_pattern(uint32_t, std::string_view, const PatternAction&) override;
    std::expected<void, AgentError> bring_into_view(uint32_t, std::string_view) override;
    std::expected<void, AgentError> close_window(uint32_t, std::string_view) override;
    std::expected<void, AgentError> post_click(uint32_t, std::string_view) override;
    std::expected<void, AgentError> post_click_at(uint32_t, std::string_view, ClickKind,
                                                  std::optional<OffsetPx>) override;
    std::expected<bool, AgentError> point_hits_target(uint32_t, std::string_view, std::optional<OffsetPx>) override;
    std::expected<void, AgentError> send_mouse_click(uint32_t, std::string_view, ClickKind,
                                                     std::optional<OffsetPx>) override;
    std::expected<void, AgentError> post_set_text(uint32_t, std::string_view, std::string_view) override;
    std::expected<std::optional<std::string>, AgentError> read_value_pattern(uint32_t, std::string_view) override;
    std::expected<std::string, AgentError> send_get_text(uint32_t, std::string_view) override;
    std::expected<KeyboardFocus, AgentError> keyboard_focus_in_target(uint32_t, std::string_view) override;
    std::expected<void, AgentError> set_focus(uint32_t, std::string_view) override;
    std::expected<void, AgentError> send_key(const KeyStroke&) override;
    std::expected<void, AgentError> set_input_watch(bool) override;
    bool user_input_seen() override;
    std::expected<uint32_t, AgentError> backup_clipboard() override;
    uint32_t clipboard_sequence() override;
    std::expected<void, AgentError> send_copy_message(uint32_t, std::string_view) override;
    std::expected<ClipboardText, AgentError> read_clipboard_text(uint32_t) override;
    std::expected<bool, AgentError> restore_clipboard(uint32_t, uint32_t) override;
    void discard_clipboard_backup() override;

private:
    // Logs the call, ends the process the script ties to it, and gives the scripted failure if any.
    std::optional<AgentError> enter(const std::string& op);
    // An action: entered, then its arguments kept. Real input is refused with INTERNAL while the watch is off.
    std::expected<void, AgentError> act(const std::string& op, std::string args);
    std::expected<void, AgentError> input(const std::string& op, std::string args);

    std::shared_ptr<Script> script_;
};

class ScriptedFactory final : public BackendFactory {
public:
    explicit ScriptedFactory(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    std::optional<AgentError> refuse;  // create_backend answers this error
    std::atomic<bool> throw_on_create{false};
    std::atomic<int> created{0};

    std::expected<std::unique_ptr<Backend>, AgentError> create_backend() override;
    PlatformInfo describe_platform() override { return {{}, "scripted"}; }
    std::shared_ptr<EventSource> event_source() override { return nullptr; }
    std::shared_ptr<KeepAwake> keep_awake() override { return nullptr; }

private:
    std::shared_ptr<Script> script_;
};

// A gate that hanging jobs wait on; opened when the test ends, so abandoned threads finish and free their backend.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
};

}  // namespace helvo::agent::testing
