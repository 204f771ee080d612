#pragma once
// The fake desktop behind the Backend interface: the factory the agent builds from the fixture, the keep-awake
// switch that only records, and the backend each worker thread gets over the one shared fake world.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "backend/fake/fake_refs.h"
#include "backend/fake/fake_world.h"

namespace helvo::agent::fake {

// The fake platform's keep-awake switch: it keeps every requested state (1 on, 0 off) and touches nothing else.
// Threading: set_awake comes from the keep-awake thread, recorded() from anywhere; one mutex guards the list.
class KeepAwakeRecorder final : public KeepAwake {
public:
    void set_awake(bool on) override;
    std::vector<std::uint8_t> recorded() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> states_;
};

// The user's clipboard as backup_clipboard saved it: no contents for a clipboard that was empty. Its text is wiped
// when the backup is dropped; it is never copied or moved, so no unwiped copy is left behind.
struct ClipboardBackup {
    explicit ClipboardBackup(const std::optional<FixtureClipboard>& saved) : contents(saved) {}
    ~ClipboardBackup();
    ClipboardBackup(const ClipboardBackup&) = delete;
    ClipboardBackup& operator=(const ClipboardBackup&) = delete;

    std::optional<FixtureClipboard> contents;
};

// One worker thread's view of the fake desktop. Most actions only check that the element supports the way asked
// for and fire the fixture's reactions on the call's key; what the application does in answer comes from those
// reactions. A few change the world themselves: set-value and posted text, focus, typed characters, scrolling,
// closing a window, copy keys and messages, and the clipboard restore.
// Threading: made and used on one worker thread; its reference table and clipboard backup need no lock. Every
// read or write of the world holds the world's mutex, which is always released before a fault hang or a read
// delay sleeps; reactions and their effects run inside that hold.
class FakeBackend final : public Backend {
public:
    explicit FakeBackend(std::shared_ptr<SharedFakeWorld> world) : world_(std::move(world)) {}

    std::string backend_name() override;
    std::expected<std::vector<ProcessEntry>, AgentError> list_processes() override;
    bool process_alive(std::uint32_t pid) override;
    std::expected<TargetIntegrity, AgentError> process_integrity(std::uint32_t pid) override;
    IntegrityLevel own_integrity() override;
    std::expected<std::vector<TopWindow>, AgentError> process_windows(std::uint32_t pid) override;
    std::expected<TreeRead, AgentError> read_tree(std::uint32_t pid, const TreeScope& scope,
                                                  const TreeLimits& limits) override;
    std::expected<std::optional<std::vector<ElementProps>>, AgentError> read_focus_chain(std::uint32_t pid) override;
    std::expected<std::optional<std::vector<ElementProps>>, AgentError> element_at_point(std::uint32_t pid,
                                                                                         std::int32_t x,
                                                                                         std::int32_t y) override;
    std::expected<std::optional<std::vector<ElementProps>>, AgentError> element_for_window(
        std::uint32_t pid, std::uint64_t window_handle) override;
    std::expected<std::vector<std::string>, AgentError> element_patterns(std::uint32_t pid,
                                                                         std::string_view ref) override;
    std::expected<std::vector<MessageProbeResult>, AgentError> probe_window_message(
        std::uint32_t pid, std::string_view ref, const std::vector<ProbeMessage>& messages) override;
    bool clipboard_history_enabled() override;
    std::expected<ClipboardReading, AgentError> read_clipboard_shape(std::uint32_t pid) override;
    void forget_refs() override;
    std::expected<bool, AgentError> foreground_in_target(std::uint32_t pid) override;
    std::expected<std::optional<FocusSummary>, AgentError> focused_element_summary(std::uint32_t pid) override;
    std::expected<std::vector<std::string>, AgentError> mdi_child_classes(std::uint32_t pid,
                                                                          std::uint64_t top_window_index) override;
    std::expected<std::vector<TreeRead>, AgentError> read_tree_by_path(std::uint32_t pid,
                                                                       const std::vector<EvidenceStep>& path,
                                                                       const TreeLimits& limits) override;
    std::expected<ElementWithPath, AgentError> element_with_path(std::uint32_t pid, std::string_view ref) override;

    std::expected<void, AgentError> act_by_pattern(std::uint32_t pid, std::string_view ref,
                                                   const PatternAction& action) override;
    std::expected<void, AgentError> bring_into_view(std::uint32_t pid, std::string_view ref) override;
    std::expected<void, AgentError> close_window(std::uint32_t pid, std::string_view ref) override;
    std::expected<void, AgentError> post_click(std::uint32_t pid, std::string_view ref) override;
    std::expected<void, AgentError> post_click_at(std::uint32_t pid, std::string_view ref, ClickKind kind,
                                                  std::optional<OffsetPx> offset) override;
    std::expected<bool, AgentError> point_hits_target(std::uint32_t pid, std::string_view ref,
                                                      std::optional<OffsetPx> offset) override;
    std::expected<void, AgentError> send_mouse_click(std::uint32_t pid, std::string_view ref, ClickKind kind,
                                                     std::optional<OffsetPx> offset) override;
    std::expected<void, AgentError> post_set_text(std::uint32_t pid, std::string_view ref,
                                                  std::string_view text) override;
    std::expected<std::optional<std::string>, AgentError> read_value_pattern(std::uint32_t pid,
                                                                             std::string_view ref) override;
    std::expected<std::string, AgentError> send_get_text(std::uint32_t pid, std::string_view ref) override;
    std::expected<KeyboardFocus, AgentError> keyboard_focus_in_target(std::uint32_t pid, std::string_view ref) override;
    std::expected<void, AgentError> set_focus(std::uint32_t pid, std::string_view ref) override;
    std::expected<void, AgentError> send_key(const KeyStroke& key) override;
    std::expected<void, AgentError> set_input_watch(bool on) override;
    bool user_input_seen() override;
    std::expected<std::uint32_t, AgentError> backup_clipboard() override;
    std::uint32_t clipboard_sequence() override;
    std::expected<void, AgentError> send_copy_message(std::uint32_t pid, std::string_view ref) override;
    std::expected<ClipboardText, AgentError> read_clipboard_text(std::uint32_t pid) override;
    std::expected<bool, AgentError> restore_clipboard(std::uint32_t expected_sequence, std::uint32_t pid) override;
    void discard_clipboard_backup() override;

    // The references this backend issued (the element reads record into it).
    FakeRefTable& refs() { return refs_; }
    const std::shared_ptr<SharedFakeWorld>& world() const { return world_; }
    // The clipboard backup slot: none, or the saved clipboard (itself none when the clipboard was empty).
    const std::optional<ClipboardBackup>& clipboard_backup() const { return clipboard_backup_; }

private:
    // The element and its ancestors as properties, top-level window first; every reference in it is issued anew.
    // The caller holds the world's lock.
    std::vector<ElementProps> element_chain(const FakeWorld& world, NodeIndex index);

    std::shared_ptr<SharedFakeWorld> world_;
    FakeRefTable refs_;
    std::optional<ClipboardBackup> clipboard_backup_;
};

// The BackendFactory of --fake over one shared world.
// Threading: shared by the request loop and every worker thread; every member may be called from any thread (the
// members it hands out are thread-safe themselves).
class FakeBackendFactory final : public BackendFactory {
public:
    explicit FakeBackendFactory(std::shared_ptr<SharedFakeWorld> world);

    std::expected<std::unique_ptr<Backend>, AgentError> create_backend() override;
    PlatformInfo describe_platform() override;
    std::shared_ptr<EventSource> event_source() override;
    std::shared_ptr<KeepAwake> keep_awake() override;

    const std::shared_ptr<KeepAwakeRecorder>& keep_awake_recorder() const { return keep_awake_; }

private:
    std::shared_ptr<SharedFakeWorld> world_;
    std::shared_ptr<EventSource> events_;
    std::shared_ptr<KeepAwakeRecorder> keep_awake_;
};

}  // namespace helvo::agent::fake
