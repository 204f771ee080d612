#include "backend/fake/fake_backend.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "backend/fake/effects.h"
#include "backend/fake/fake_events.h"
#include "backend/fake/fake_reads.h"
#include "backend/fake/faults.h"
#include "core/tree_helpers.h"
#include "core/wiped_text.h"
#include "common/utf8.h"

namespace helvo::agent::fake {

namespace {

using Clock = std::chrono::steady_clock;
using Lock = std::lock_guard<std::mutex>;

constexpr std::string_view snapshot_errors_text = "Ağaç okunamadı (sahte: snapshotErrors).";
constexpr std::string_view no_visible_window_text = "Hedef uygulamanın görünür bir penceresi yok.";
constexpr std::string_view window_list_changed_text = "Pencere dizilişi okuma sırasında değişti.";
constexpr std::string_view mdi_client_class = "MDIClient";
// The MDI client lies at most this many levels below its top-level window.
constexpr int mdi_client_max_depth = 3;

AgentError backend_error(std::string_view text) { return AgentError::make(ErrorCode::Backend, text); }

constexpr std::string_view element_disabled_text = "Hedef eleman şu an etkin değil.";
constexpr std::string_view bad_offset_text = "offsetPx hedefin sınırları dışında.";
constexpr std::string_view action_error_text = "Eleman artık yok (sahte: eylem yapıldı, çağrı hata döndü).";
constexpr std::string_view mouse_error_text = "Fare sonrası hata (sahte).";
constexpr std::string_view key_error_text = "Girdi sonrası hata (sahte: tuş gitti, çağrı hata döndü).";
constexpr std::string_view mouse_without_watch_text = "Girdi izleyicisi kapalıyken fare gönderilmez.";
constexpr std::string_view no_clipboard_backup_text = "Pano yedeği yok.";

// Classic outline items reached through the accessibility proxy: role 36, and the proxy named in the provider.
constexpr std::uint32_t legacy_role_outline_item = 36;
constexpr std::string_view accessibility_proxy_marker = "MSAA Proxy";
// Where an element without bounds lands once scrolled into view.
constexpr PixelRect scrolled_in_bounds{0, 0, 200, 18};

AgentError bad_offset_error() { return AgentError::make(ErrorCode::BadRequest, bad_offset_text); }

bool has_pattern(const FixtureNode& element, std::string_view pattern) {
    return std::find(element.patterns.begin(), element.patterns.end(), pattern) != element.patterns.end();
}

bool offset_inside(const PixelRect& bounds, const OffsetPx& offset) {
    return 0 <= offset.x && offset.x < bounds.width && 0 <= offset.y && offset.y < bounds.height;
}

// The hit under the click point of an element: its top-left corner plus the offset, or plus half its size
// (rounded toward zero) without one. A point beyond the screen's coordinate range hits nothing.
std::optional<FakeHit> hit_at(const FakeWorld& world, const PixelRect& bounds, std::optional<OffsetPx> offset) {
    const std::int64_t x = std::int64_t{bounds.left} + (offset ? offset->x : bounds.width / 2);
    const std::int64_t y = std::int64_t{bounds.top} + (offset ? offset->y : bounds.height / 2);
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    if (x < lowest || x > highest || y < lowest || y > highest) return std::nullopt;
    return fake_hit_test(world, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

// The MDI client searched from `index` at `depth`: never inside a nested window element, never below depth 3.
std::optional<NodeIndex> find_mdi_client(const FakeNodes& nodes, NodeIndex index, int depth) {
    if (nodes.at(index).element.class_name == mdi_client_class) return index;
    if (depth == mdi_client_max_depth) return std::nullopt;
    for (NodeIndex child : nodes[index].child_indices) {
        const FakeNode& node = nodes.at(child);
        if (node.removed || node.element.control_type == "Window") continue;
        if (auto found = find_mdi_client(nodes, child, depth + 1)) return found;
    }
    return std::nullopt;
}

// The first live element with keyboard focus, in arena order.
std::optional<NodeIndex> focused_node(const FakeNodes& nodes) {
    for (NodeIndex i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].removed && nodes[i].element.focused) return i;
    }
    return std::nullopt;
}

// The steps from the top-level window down to the parent of `index`. A step carries its control type only up to
// the nearest ancestor with a window of its own: above that, the Windows backend knows plain windows by their
// class alone, and the fake answers the same.
std::vector<EvidenceStep> ancestor_path(const FakeNodes& nodes, NodeIndex index) {
    std::vector<EvidenceStep> path;
    bool window_below = false;
    for (auto at = nodes.at(index).parent_index; at; at = nodes.at(*at).parent_index) {
        const FakeNode& node = nodes.at(*at);
        EvidenceStep step;
        step.class_name = node.element.class_name;
        if (!window_below) step.control_type = node.element.control_type;
        step.has_hwnd = has_own_window(node);
        window_below = window_below || has_own_window(node);
        path.push_back(std::move(step));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

// ---- keep-awake recorder ----

void KeepAwakeRecorder::set_awake(bool on) {
    Lock lock(mutex_);
    states_.push_back(on ? 1 : 0);
}

std::vector<std::uint8_t> KeepAwakeRecorder::recorded() const {
    Lock lock(mutex_);
    return states_;
}

// ---- factory ----

FakeBackendFactory::FakeBackendFactory(std::shared_ptr<SharedFakeWorld> world)
    : world_(std::move(world)),
      events_(std::make_shared<FakeEventSource>(world_)),
      keep_awake_(std::make_shared<KeepAwakeRecorder>()) {}

std::expected<std::unique_ptr<Backend>, AgentError> FakeBackendFactory::create_backend() {
    return std::make_unique<FakeBackend>(world_);
}

PlatformInfo FakeBackendFactory::describe_platform() { return PlatformInfo{capability_list(), "fake"}; }

std::shared_ptr<EventSource> FakeBackendFactory::event_source() { return events_; }

std::shared_ptr<KeepAwake> FakeBackendFactory::keep_awake() { return keep_awake_; }

// ---- operations 0 to 19 ----

std::vector<ElementProps> FakeBackend::element_chain(const FakeWorld& world, NodeIndex index) {
    const Instant now = Clock::now();
    std::vector<ElementProps> chain;
    for (NodeIndex at : ancestor_indices(world.nodes, index))
        chain.push_back(fake_element_props(refs_, world.nodes, at, now));
    return chain;
}

std::string FakeBackend::backend_name() { return "fake"; }

std::expected<std::vector<ProcessEntry>, AgentError> FakeBackend::list_processes() {
    take_fault(*world_, fault_key::targets_list);
    Lock lock(world_->mutex);
    std::vector<ProcessEntry> entries;
    for (const FakeProcess& process : world_->world.processes) {
        if (process.alive) entries.push_back(ProcessEntry{process.name, process.pid});
    }
    return entries;
}

bool FakeBackend::process_alive(std::uint32_t pid) {
    Lock lock(world_->mutex);
    const FakeProcess* process = find_process(world_->world, pid);
    return process && process->alive;
}

std::expected<TargetIntegrity, AgentError> FakeBackend::process_integrity(std::uint32_t pid) {
    Lock lock(world_->mutex);
    if (auto alive = check_live_process(world_->world, pid); !alive) return std::unexpected(alive.error());
    const FakeProcess& process = *find_process(world_->world, pid);
    if (process.token_access_denied) return TargetIntegrity{true, IntegrityLevel::unknown};
    return TargetIntegrity{false, process.integrity};
}

IntegrityLevel FakeBackend::own_integrity() {
    Lock lock(world_->mutex);
    return world_->world.own_integrity;
}

std::expected<std::vector<TopWindow>, AgentError> FakeBackend::process_windows(std::uint32_t pid) {
    Lock lock(world_->mutex);
    const FakeWorld& world = world_->world;
    if (auto alive = check_live_process(world, pid); !alive) return std::unexpected(alive.error());
    std::vector<TopWindow> windows;
    for (NodeIndex index : find_process(world, pid)->windows) {
        const FakeNode& node = world.nodes.at(index);
        windows.push_back(TopWindow{node.element.class_name, node.element.bounds,
                                    fake_window_visible(world.nodes, index),
                                    node.element.window_kind.value_or(WindowKind::window)});
    }
    return windows;
}

std::expected<TreeRead, AgentError> FakeBackend::read_tree(std::uint32_t pid, const TreeScope& scope,
                                                           const TreeLimits& limits) {
    take_fault(*world_, fault_key::snapshot);
    {
        Lock lock(world_->mutex);
        apply_due_reenables(world_->world, Clock::now());
    }
    {
        Lock lock(world_->mutex);
        FakeWorld& world = world_->world;
        inject_chaos_box(world, Clock::now());
        if (world.snapshot_errors != 0) {
            --world.snapshot_errors;
            return std::unexpected(backend_error(snapshot_errors_text));
        }
    }

    std::expected<NodeIndex, AgentError> root = std::unexpected(backend_error(no_visible_window_text));
    {
        Lock lock(world_->mutex);
        FakeWorld& world = world_->world;
        root = std::visit(
            [&](const auto& s) -> std::expected<NodeIndex, AgentError> {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, ForegroundScope>) {
                    // The newest visible window of the process, whatever application the world puts in front.
                    if (auto alive = check_live_process(world, pid); !alive) return std::unexpected(alive.error());
                    for (NodeIndex window : find_process(world, pid)->windows) {
                        if (fake_window_visible(world.nodes, window)) return window;
                    }
                    return std::unexpected(backend_error(no_visible_window_text));
                } else if constexpr (std::is_same_v<S, ElementScope>) {
                    return refs_.lookup(world, pid, s.ref);
                } else {
                    // Counted (and its effects fired) before the checks, so a fixture can close the window that
                    // the agent is about to read.
                    (void)fire_read_effects(world, ReadEffects::before_top_window_snapshot, Clock::now());
                    if (auto alive = check_live_process(world, pid); !alive) return std::unexpected(alive.error());
                    const auto& windows = find_process(world, pid)->windows;
                    if (s.index >= windows.size()) return std::unexpected(backend_error(window_list_changed_text));
                    return windows[s.index];
                }
            },
            scope);
    }
    if (!root) return std::unexpected(root.error());
    return read_fake_tree(*world_, refs_, *root, limits, false);
}

std::expected<std::optional<std::vector<ElementProps>>, AgentError> FakeBackend::read_focus_chain(std::uint32_t pid) {
    take_fault(*world_, fault_key::focus_chain);
    Lock lock(world_->mutex);
    const FakeWorld& world = world_->world;
    const auto focused = focused_node(world.nodes);
    if (!focused || world.nodes[*focused].pid != pid) return std::nullopt;
    return element_chain(world, *focused);
}

std::expected<std::optional<std::vector<ElementProps>>, AgentError> FakeBackend::element_at_point(std::uint32_t pid,
                                                                                                  std::int32_t x,
                                                                                                  std::int32_t y) {
    take_fault(*world_, fault_key::element_from_point);
    Lock lock(world_->mutex);
    const FakeWorld& world = world_->world;
    if (auto alive = check_live_process(world, pid); !alive) return std::unexpected(alive.error());
    const auto hit = fake_hit_test(world, x, y);
    if (!hit || hit->pid != pid) return std::nullopt;
    return element_chain(world, hit->element);
}

std::expected<std::optional<std::vector<ElementProps>>, AgentError> FakeBackend::element_for_window(
    std::uint32_t pid, std::uint64_t window_handle) {
    take_fault(*world_, fault_key::element_from_handle);
    Lock lock(world_->mutex);
    const FakeWorld& world = world_->world;
    if (auto alive = check_live_process(world, pid); !alive) return std::unexpected(alive.error());
    if (window_handle == 0) return std::nullopt;
    const NodeIndex index = window_handle - 1;
    if (index >= world.nodes.size()) return std::nullopt;
    const FakeNode& node = world.nodes[index];
    if (node.pid != pid || node.removed || !has_own_window(node)) return std::nullopt;
    return element_chain(world, index);
}

std::expected<std::vector<std::string>, AgentError> FakeBackend::element_patterns(std::uint32_t pid,
                                                                                  std::string_view ref) {
    Lock lock(world_->mutex);
    const FakeWorld& world = world_->world;
    auto index = refs_.lookup(world, pid, ref);
    if (!index) return std::unexpected(index.error());
    return world.nodes[*index].element.patterns;
}

std::expected<std::vector<MessageProbeResult>, AgentError> FakeBackend::probe_window_message(
    std::uint32_t pid, std::string_view ref, const std::vector<ProbeMessage>& messages) {
    Lock lock(world_->mutex);
    const FakeWorld& world = world_->world;
    auto index = refs_.lookup(world, pid, ref);
    if (!index) return std::unexpected(index.error());
    const FixtureNode& element = world.nodes[*index].element;
    // The element's scripted answers stand in for the application's; the clipboard is never touched.
    std::vector<MessageProbeResult> results;
    for (ProbeMessage message : messages) {
        if (!element.has_hwnd) {
            results.push_back(message_probe_failure(message, "no-hwnd"));
            continue;
        }
        const auto answer = element.messages.find(std::string(probe_message_text(message)));
        if (answer != element.messages.end()) {
            results.push_back(message_probe_text(message, answer->second));
        } else {
            results.push_back(
                message_probe_failure(message, message == ProbeMessage::wm_gettext ? "timeout" : "no-change"));
        }
    }
    return results;
}

bool FakeBackend::clipboard_history_enabled() {
    Lock lock(world_->mutex);
    return world_->world.clipboard_history_on;
}

std::expected<ClipboardReading, AgentError> FakeBackend::read_clipboard_shape(std::uint32_t pid) {
    take_fault(*world_, fault_key::clipboard_shape);
    Lock lock(world_->mutex);
    const auto& clipboard = world_->world.clipboard;
    ClipboardReading reading;
    if (!clipboard) return reading;
    reading.owner_pid = clipboard->owner_pid;
    reading.sequence = clipboard->sequence;
    // Of another application's clipboard only the sequence is shown, never its formats or text.
    if (clipboard->owner_pid != pid) return reading;
    reading.formats = clipboard->formats;
    if (clipboard->text) {
        reading.text = table_shape_of_text(*clipboard->text);
        reading.header = header_cells(*clipboard->text);
    }
    return reading;
}

void FakeBackend::forget_refs() { refs_.forget(); }

std::expected<bool, AgentError> FakeBackend::foreground_in_target(std::uint32_t pid) {
    Lock lock(world_->mutex);
    const auto& foreground = world_->world.foreground_pid;
    return !foreground || *foreground == pid;
}

std::expected<std::optional<FocusSummary>, AgentError> FakeBackend::focused_element_summary(std::uint32_t pid) {
    sleep_node_read_delay(*world_);
    Lock lock(world_->mutex);
    const FakeNodes& nodes = world_->world.nodes;
    const auto focused = focused_node(nodes);
    if (!focused || nodes[*focused].pid != pid) return std::nullopt;
    const FixtureNode& element = nodes[*focused].element;
    return FocusSummary{element.class_name, element.control_type};
}

std::expected<std::vector<std::string>, AgentError> FakeBackend::mdi_child_classes(std::uint32_t pid,
                                                                                   std::uint64_t top_window_index) {
    Lock lock(world_->mutex);
    const FakeWorld& world = world_->world;
    if (auto alive = check_live_process(world, pid); !alive) return std::unexpected(alive.error());
    const auto& windows = find_process(world, pid)->windows;
    if (top_window_index >= windows.size()) return std::unexpected(backend_error(window_list_changed_text));
    std::vector<std::string> classes;
    const auto client = find_mdi_client(world.nodes, windows[top_window_index], 0);
    if (!client) return classes;
    for (NodeIndex child : world.nodes[*client].child_indices) {
        if (fake_window_visible(world.nodes, child)) classes.push_back(world.nodes[child].element.class_name);
    }
    return classes;
}

std::expected<std::vector<TreeRead>, AgentError> FakeBackend::read_tree_by_path(std::uint32_t pid,
                                                                                const std::vector<EvidenceStep>& path,
                                                                                const TreeLimits& limits) {
    take_fault(*world_, fault_key::snapshot);
    {
        Lock lock(world_->mutex);
        apply_due_reenables(world_->world, Clock::now());
    }
    std::vector<NodeIndex> matched;
    {
        Lock lock(world_->mutex);
        FakeWorld& world = world_->world;
        inject_chaos_box(world, Clock::now());
        (void)fire_read_effects(world, ReadEffects::before_path_snapshot, Clock::now());
        if (auto alive = check_live_process(world, pid); !alive) return std::unexpected(alive.error());
        if (path.empty()) return std::vector<TreeRead>{};
        // Only the window classes are compared: control types and handles of recorded paths vary between reads.
        std::vector<std::string> classes;
        classes.reserve(path.size());
        for (const EvidenceStep& step : path) classes.push_back(step.class_name);
        matched = match_window_path(world.nodes, find_process(world, pid)->windows, classes);
    }
    std::vector<TreeRead> reads;
    reads.reserve(matched.size());
    for (NodeIndex index : matched) {
        std::expected<TreeRead, AgentError> read = read_fake_tree(*world_, refs_, index, limits, true);
        if (read) {
            reads.push_back(std::move(*read));
        } else if (read.error().code != ErrorCode::ElementGone) {
            return std::unexpected(read.error());
        }
        // A window closed between the match and its read no longer ends the path; the others still do.
    }
    return reads;
}

std::expected<ElementWithPath, AgentError> FakeBackend::element_with_path(std::uint32_t pid, std::string_view ref) {
    {
        Lock lock(world_->mutex);
        if (auto index = require_live_process(world_->world, refs_, pid, ref); !index) {
            return std::unexpected(index.error());
        }
    }
    sleep_node_read_delay(*world_);
    Lock lock(world_->mutex);
    const FakeWorld& world = world_->world;
    // Looked up again: the element may have gone while the delay slept.
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());

    const Instant now = Clock::now();
    ElementWithPath result;
    // Asking for a path must not make the reference younger: its issue instant is put back after the read.
    const auto issued = refs_.issued_at(*index);
    result.element = fake_element_props(refs_, world.nodes, *index, now);
    refs_.restore(*index, issued);
    if (issued) {
        const std::chrono::milliseconds age = refs_.age(*index, now, world.ref_age);
        // The world's extra age saturates in milliseconds; the record's finer unit must not wrap.
        constexpr auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration::max());
        result.ref_age = age >= longest ? Clock::duration::max() : std::chrono::duration_cast<Clock::duration>(age);
    }
    result.path = ancestor_path(world.nodes, *index);
    const NodeIndex top = ancestor_indices(world.nodes, *index).front();
    const auto& windows = find_process(world, pid)->windows;
    result.top_window_visible =
        world.nodes[top].element.visible && std::find(windows.begin(), windows.end(), top) != windows.end();
    return result;
}

// ---- operations 20 to 40 ----

ClipboardBackup::~ClipboardBackup() {
    if (contents) drop_wiped_text(contents->text);
}

std::expected<void, AgentError> FakeBackend::act_by_pattern(std::uint32_t pid, std::string_view ref,
                                                            const PatternAction& action) {
    take_fault(*world_, fault_key::act);
    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    const Instant now = Clock::now();
    apply_due_reenables(world, now);
    const std::string key = node_call_key(world.nodes, *index);

    // A disabled element refuses every action, whether or not it has the pattern.
    if (!world.nodes[*index].element.enabled) {
        fire_reactions(world, "disabled:" + key, now);
        return std::unexpected(AgentError::make(ErrorCode::ElementDisabled, element_disabled_text));
    }
    const std::string_view pattern = pattern_of_action(action.kind);
    if (has_pattern(world.nodes[*index].element, pattern)) {
        if (action.kind == PatternAction::Kind::set_value) {
            world.nodes[*index].element.value = action.text;
            publish_desktop_event(world.subscribers, world.nodes[*index].pid, desktop_event::TreeChanged{});
        }
        fire_reactions(world, fmt::format("{}:{}", action_call_word(action.kind), key), now);
        // The action and its reactions have happened; the call still reports the error the fixture asked for.
        if (std::exchange(world.action_error, false)) return std::unexpected(backend_error(action_error_text));
        return {};
    }

    const bool wants_expand = action.kind == PatternAction::Kind::expand;
    if (!wants_expand && action.kind != PatternAction::Kind::collapse)
        return std::unexpected(unsupported_way_error(pattern));
    // Classic outline items seen through the accessibility proxy expand and collapse by their default action.
    FixtureNode& element = world.nodes[*index].element;
    if (element.legacy_role != legacy_role_outline_item ||
        element.provider_description.find(accessibility_proxy_marker) == std::string::npos) {
        return std::unexpected(unsupported_way_error(pattern));
    }
    auto toggle = legacy_expand_toggle(element.legacy_state, wants_expand);
    if (!toggle) return std::unexpected(toggle.error());
    if (!*toggle) return {};
    element.legacy_state ^= kLegacyStateExpanded | kLegacyStateCollapsed;
    fire_reactions(world, "defaultAction:" + key, now);
    return {};
}

std::expected<void, AgentError> FakeBackend::bring_into_view(std::uint32_t pid, std::string_view ref) {
    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    FixtureNode& element = world.nodes[*index].element;
    if (!has_pattern(element, "ScrollItem")) return std::unexpected(unsupported_way_error("ScrollItem"));
    // An element already on screen is left alone; no call is logged for it.
    if (element.visible && element.bounds) return {};
    element.visible = true;
    if (!element.bounds) element.bounds = scrolled_in_bounds;
    fire_reactions(world, element_call_key("scrollIntoView", world.nodes, *index), Clock::now());
    return {};
}

std::expected<void, AgentError> FakeBackend::close_window(std::uint32_t pid, std::string_view ref) {
    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    const auto& windows = find_process(world, pid)->windows;
    if (std::find(windows.begin(), windows.end(), *index) == windows.end()) {
        return std::unexpected(unsupported_way_error("WindowPattern.Close"));
    }
    // A fixture that answers the close itself (a confirmation box, a refusal) does so with a reaction on the key;
    // otherwise the window closes, tagged or not.
    if (!fire_reactions(world, element_call_key("close", world.nodes, *index), Clock::now())) {
        close_fake_node(world, *index);
    }
    return {};
}

std::expected<void, AgentError> FakeBackend::post_click(std::uint32_t pid, std::string_view ref) {
    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    if (!world.nodes[*index].element.has_hwnd) return std::unexpected(unsupported_way_error("PostMessage"));
    fire_reactions(world, element_call_key("postClick", world.nodes, *index), Clock::now());
    return {};
}

std::expected<void, AgentError> FakeBackend::post_click_at(std::uint32_t pid, std::string_view ref, ClickKind kind,
                                                           std::optional<OffsetPx> offset) {
    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    const FakeNode& node = world.nodes[*index];
    if (!node.element.bounds) return std::unexpected(unsupported_way_error(click_kind_name(kind)));
    const PixelRect bounds = *node.element.bounds;
    if (offset && !offset_inside(bounds, *offset)) return std::unexpected(bad_offset_error());

    // An element with a window of its own takes the posted click; any other needs its owning window to be the
    // one under the point (or an ancestor of it), as a posted click lands on whatever window is there.
    if (!node.element.has_hwnd && node.parent_index) {
        const NodeIndex owner = owning_window_index(world.nodes, *index);
        const auto hit = hit_at(world, bounds, offset);
        if (!hit || hit->pid != pid) return std::unexpected(unsupported_way_error(click_kind_name(kind)));
        const auto hit_chain = ancestor_indices(world.nodes, owning_window_index(world.nodes, hit->element));
        if (std::find(hit_chain.begin(), hit_chain.end(), owner) == hit_chain.end()) {
            return std::unexpected(unsupported_way_error(click_kind_name(kind)));
        }
    }
    fire_reactions(world, element_call_key(post_click_call_word(kind), world.nodes, *index), Clock::now());
    return {};
}

std::expected<bool, AgentError> FakeBackend::point_hits_target(std::uint32_t pid, std::string_view ref,
                                                               std::optional<OffsetPx> offset) {
    {
        Lock lock(world_->mutex);
        if (auto index = require_live_process(world_->world, refs_, pid, ref); !index) {
            return std::unexpected(index.error());
        }
    }
    sleep_node_read_delay(*world_);
    Lock lock(world_->mutex);
    const FakeWorld& world = world_->world;
    // Looked up again: the element may have gone while the delay slept.
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    const FixtureNode& element = world.nodes[*index].element;
    if (!element.bounds || !element.visible) return false;
    if (offset && !offset_inside(*element.bounds, *offset)) return std::unexpected(bad_offset_error());
    const auto hit = hit_at(world, *element.bounds, offset);
    if (!hit || hit->pid != pid) return false;
    const auto hit_chain = ancestor_indices(world.nodes, hit->element);
    return std::find(hit_chain.begin(), hit_chain.end(), *index) != hit_chain.end();
}

std::expected<void, AgentError> FakeBackend::send_mouse_click(std::uint32_t pid, std::string_view ref, ClickKind kind,
                                                              std::optional<OffsetPx>) {
    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    // Real input is sent only while the watch that notices the user's own input runs.
    if (!world.input_watch) return std::unexpected(AgentError::make(ErrorCode::Internal, mouse_without_watch_text));
    fire_reactions(world, element_call_key(mouse_click_call_word(kind), world.nodes, *index), Clock::now());
    if (std::exchange(world.action_error, false)) return std::unexpected(backend_error(mouse_error_text));
    return {};
}

std::expected<void, AgentError> FakeBackend::post_set_text(std::uint32_t pid, std::string_view ref,
                                                           std::string_view text) {
    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    if (!world.nodes[*index].element.has_hwnd) return std::unexpected(unsupported_way_error("WM_SETTEXT"));
    // A posted text changes the window without a tree-changed event, as the message does on a real desktop.
    world.nodes[*index].element.value = std::string(text);
    fire_reactions(world, element_call_key("setText", world.nodes, *index), Clock::now());
    return {};
}

std::expected<std::optional<std::string>, AgentError> FakeBackend::read_value_pattern(std::uint32_t pid,
                                                                                      std::string_view ref) {
    Lock lock(world_->mutex);
    const FakeWorld& world = world_->world;
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    const FixtureNode& element = world.nodes[*index].element;
    if (!has_pattern(element, "Value")) return std::unexpected(unsupported_way_error("Value"));
    return element.value;
}

std::expected<std::string, AgentError> FakeBackend::send_get_text(std::uint32_t pid, std::string_view ref) {
    Lock lock(world_->mutex);
    const FakeWorld& world = world_->world;
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    const FixtureNode& element = world.nodes[*index].element;
    const auto answer = element.messages.find("WM_GETTEXT");
    if (!element.has_hwnd || answer == element.messages.end())
        return std::unexpected(unsupported_way_error("WM_GETTEXT"));
    return answer->second;
}

std::expected<KeyboardFocus, AgentError> FakeBackend::keyboard_focus_in_target(std::uint32_t pid,
                                                                               std::string_view ref) {
    Lock lock(world_->mutex);
    const FakeWorld& world = world_->world;
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    KeyboardFocus focus;
    focus.foreground_in_target = !world.foreground_pid || *world.foreground_pid == pid;
    if (const auto focused = focused_node(world.nodes)) {
        const auto chain = ancestor_indices(world.nodes, *focused);
        focus.focus_in_element = std::find(chain.begin(), chain.end(), *index) != chain.end();
    }
    return focus;
}

std::expected<void, AgentError> FakeBackend::set_focus(std::uint32_t pid, std::string_view ref) {
    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    if (world.nodes[*index].element.focusable) {
        for (FakeNode& node : world.nodes) node.element.focused = false;
        world.nodes[*index].element.focused = true;
        world.foreground_pid = pid;
    }
    fire_reactions(world, element_call_key("setFocus", world.nodes, *index), Clock::now());
    return {};
}

std::expected<void, AgentError> FakeBackend::send_key(const KeyStroke& key) {
    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    const Instant now = Clock::now();
    const auto focused = focused_node(world.nodes);
    // The key names the element that had focus when the stroke came, whatever the stroke then changes.
    std::string call_key = key_call_key(key, world.nodes, focused);
    switch (key.kind) {
        case KeyStroke::Kind::ctrl_a: world.select_all_pending = true; break;
        case KeyStroke::Kind::character:
            // Typing replaces a selection made by Ctrl+A; with nothing focused the selection waits.
            if (focused) {
                std::string& value = world.nodes[*focused].element.value;
                if (std::exchange(world.select_all_pending, false)) value.clear();
                utf8::append(value, key.character);
            }
            break;
        case KeyStroke::Kind::ctrl_c:
            if (focused) {
                const FakeNode& node = world.nodes[*focused];
                if (auto copied = node.element.messages.find("CTRL_C"); copied != node.element.messages.end()) {
                    apply_effect(world, Effect{effect::Clipboard{copied->second, node.pid}}, now);
                }
            }
            break;
        default: break;
    }
    fire_reactions(world, std::move(call_key), now);
    if (std::exchange(world.action_error, false)) return std::unexpected(backend_error(key_error_text));
    return {};
}

std::expected<void, AgentError> FakeBackend::set_input_watch(bool on) {
    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    world.input_watch = on;
    // A watch that starts has seen nothing yet.
    if (on) world.user_input = false;
    return {};
}

bool FakeBackend::user_input_seen() {
    Lock lock(world_->mutex);
    return world_->world.input_watch && world_->world.user_input;
}

std::expected<std::uint32_t, AgentError> FakeBackend::backup_clipboard() {
    Lock lock(world_->mutex);
    const auto& clipboard = world_->world.clipboard;
    clipboard_backup_.reset();  // a backup held before is dropped (and wiped) first
    clipboard_backup_.emplace(clipboard);
    return clipboard ? clipboard->sequence : 0u;
}

std::uint32_t FakeBackend::clipboard_sequence() {
    Lock lock(world_->mutex);
    return world_->world.clipboard ? world_->world.clipboard->sequence : 0;
}

std::expected<void, AgentError> FakeBackend::send_copy_message(std::uint32_t pid, std::string_view ref) {
    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    auto index = require_live_process(world, refs_, pid, ref);
    if (!index) return std::unexpected(index.error());
    const FixtureNode& element = world.nodes[*index].element;
    if (!element.has_hwnd) return std::unexpected(unsupported_way_error("WM_COPY"));
    const Instant now = Clock::now();
    if (auto copied = element.messages.find("WM_COPY"); copied != element.messages.end()) {
        apply_effect(world, Effect{effect::Clipboard{copied->second, pid}}, now);
    }
    fire_reactions(world, element_call_key("copy", world.nodes, *index), now);
    return {};
}

std::expected<ClipboardText, AgentError> FakeBackend::read_clipboard_text(std::uint32_t pid) {
    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    ClipboardText read;
    if (const auto& clipboard = world.clipboard) {
        read.sequence = clipboard->sequence;
        // Another application's text never leaves the clipboard; only the sequence is told.
        read.owner_is_target = clipboard->owner_pid == pid;
        if (read.owner_is_target) read.text = clipboard->text;
    }
    fire_reactions(world, "clipboardRead", Clock::now());
    return read;
}

std::expected<bool, AgentError> FakeBackend::restore_clipboard(std::uint32_t expected_sequence, std::uint32_t pid) {
    if (!clipboard_backup_) return std::unexpected(AgentError::make(ErrorCode::Internal, no_clipboard_backup_text));
    // The slot is empty afterwards whatever happens below; the backup's text is wiped with it.
    struct EmptySlot {
        std::optional<ClipboardBackup>& slot;
        ~EmptySlot() { slot.reset(); }
    } empty_slot{clipboard_backup_};

    Lock lock(world_->mutex);
    FakeWorld& world = world_->world;
    // Written back only while the clipboard still holds what the target put there: anything newer is the user's
    // or another application's and stays.
    const auto& current = world.clipboard;
    if (!current || current->sequence != expected_sequence || current->owner_pid != pid) return false;
    if (const auto& saved = clipboard_backup_->contents) {
        // Copied, not moved: the backup's own text is wiped when the slot empties. The sequence wraps like the
        // system's 32-bit counter.
        world.clipboard = FixtureClipboard{saved->owner_pid, saved->text, saved->formats, expected_sequence + 1u};
    } else {
        world.clipboard.reset();
    }
    fire_reactions(world, "clipboardRestore", Clock::now());
    return true;
}

void FakeBackend::discard_clipboard_backup() { clipboard_backup_.reset(); }

}  // namespace helvo::agent::fake
