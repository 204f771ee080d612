#include "scripted_backend.h"

#include <stdexcept>

#include <fmt/format.h>

#include "common/utf8.h"

namespace helvo::agent::testing {

namespace {

std::string_view pattern_action_word(PatternAction::Kind kind) {
    constexpr std::string_view words[] = {"Invoke", "SetValue", "Select", "Expand", "Collapse"};
    return words[static_cast<std::size_t>(kind)];
}

AgentError not_scripted(std::string_view op) {
    return AgentError::make(ErrorCode::UnsupportedAction, std::string(op) + " betikte yok");
}

}  // namespace

std::optional<AgentError> ScriptedBackend::enter(const std::string& op) {
    std::lock_guard guard(script_->mutex);
    script_->note(op);
    if (script_->on_call) script_->on_call(op);
    if (auto kill = script_->kills.find(op); kill != script_->kills.end()) script_->dead.insert(kill->second);
    if (auto queued = script_->answers.find(op); queued != script_->answers.end() && !queued->second.empty()) {
        std::optional<AgentError> answer = std::move(queued->second.front());
        queued->second.pop_front();
        return answer;
    }
    if (auto failure = script_->failures.find(op); failure != script_->failures.end()) return failure->second;
    return std::nullopt;
}

static std::string offset_text(std::optional<OffsetPx> offset) {
    return offset ? fmt::format("{},{}", offset->x, offset->y) : "centre";
}

static std::string key_text(const KeyStroke& key) {
    if (key.kind != KeyStroke::Kind::character) return std::string(key_stroke_name(key));
    std::string text = "Char:";
    utf8::append(text, key.character);
    return text;
}

std::expected<void, AgentError> ScriptedBackend::act(const std::string& op, std::string args) {
    if (auto failure = enter(op)) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    script_->acts.push_back(op + " " + args);
    return {};
}

std::expected<void, AgentError> ScriptedBackend::input(const std::string& op, std::string args) {
    if (auto failure = enter(op)) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    if (!script_->input_watch)
        return std::unexpected(AgentError::make(ErrorCode::Internal, op + " izleyici kapalıyken"));
    script_->acts.push_back(op + " " + args);
    return {};
}

std::expected<std::vector<ProcessEntry>, AgentError> ScriptedBackend::list_processes() {
    if (auto failure = enter("list_processes")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    std::vector<ProcessEntry> running;
    for (const auto& p : script_->processes) {
        if (!script_->dead.contains(p.pid)) running.push_back(p);
    }
    return running;
}

bool ScriptedBackend::process_alive(uint32_t pid) {
    (void)enter("process_alive");
    std::lock_guard guard(script_->mutex);
    return !script_->dead.contains(pid);
}

std::expected<TargetIntegrity, AgentError> ScriptedBackend::process_integrity(uint32_t pid) {
    if (auto failure = enter("process_integrity")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    auto found = script_->integrity.find(pid);
    return found == script_->integrity.end() ? TargetIntegrity{false, IntegrityLevel::medium} : found->second;
}

IntegrityLevel ScriptedBackend::own_integrity() {
    (void)enter("own_integrity");
    std::lock_guard guard(script_->mutex);
    return script_->own;
}

std::expected<std::vector<TopWindow>, AgentError> ScriptedBackend::process_windows(uint32_t pid) {
    if (auto failure = enter("process_windows")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    auto found = script_->windows.find(pid);
    return found == script_->windows.end() ? std::vector<TopWindow>{} : found->second;
}

std::expected<TreeRead, AgentError> ScriptedBackend::read_tree(uint32_t, const TreeScope& scope,
                                                               const TreeLimits& limits) {
    if (auto failure = enter("read_tree")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    script_->tree_limits.push_back(limits);
    if (const auto* window = std::get_if<TopWindowScope>(&scope)) {
        script_->tree_reads.push_back(window->index);
        if (auto found = script_->trees.find(window->index); found != script_->trees.end()) return found->second;
    }
    if (const auto* element = std::get_if<ElementScope>(&scope)) {
        auto found = script_->element_trees.find(element->ref);
        if (found == script_->element_trees.end())
            return std::unexpected(AgentError::make(ErrorCode::ElementGone, "x"));
        return found->second;
    }
    return TreeRead{};
}

std::expected<std::optional<std::vector<ElementProps>>, AgentError> ScriptedBackend::read_focus_chain(uint32_t) {
    if (auto failure = enter("read_focus_chain")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    return script_->focus_chain;
}

std::expected<std::vector<std::string>, AgentError> ScriptedBackend::element_patterns(uint32_t, std::string_view) {
    if (auto failure = enter("element_patterns")) return std::unexpected(*failure);
    return std::vector<std::string>{"Invoke"};
}

std::expected<std::vector<MessageProbeResult>, AgentError> ScriptedBackend::probe_window_message(
    uint32_t, std::string_view, const std::vector<ProbeMessage>& messages) {
    if (auto failure = enter("probe_window_message")) return std::unexpected(*failure);
    std::vector<MessageProbeResult> results;
    for (ProbeMessage m : messages) results.push_back(message_probe_text(m, "a\tb"));
    return results;
}

bool ScriptedBackend::clipboard_history_enabled() {
    (void)enter("clipboard_history_enabled");
    std::lock_guard guard(script_->mutex);
    return script_->clipboard_history;
}

std::expected<ClipboardReading, AgentError> ScriptedBackend::read_clipboard_shape(uint32_t) {
    if (auto failure = enter("read_clipboard_shape")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    return script_->clipboard;
}

void ScriptedBackend::forget_refs() { (void)enter("forget_refs"); }

// The rest is not scripted: a test that reaches one of them sees UNSUPPORTED_ACTION naming it.
#define HELVO_UNSCRIPTED(op)                                        \
    if (auto failure = enter(op)) return std::unexpected(*failure); \
    return std::unexpected(not_scripted(op))

std::expected<std::optional<std::vector<ElementProps>>, AgentError> ScriptedBackend::element_at_point(uint32_t, int32_t,
                                                                                                      int32_t) {
    HELVO_UNSCRIPTED("element_at_point");
}
std::expected<std::optional<std::vector<ElementProps>>, AgentError> ScriptedBackend::element_for_window(uint32_t,
                                                                                                        uint64_t) {
    HELVO_UNSCRIPTED("element_for_window");
}
std::expected<bool, AgentError> ScriptedBackend::foreground_in_target(uint32_t) {
    if (auto failure = enter("foreground_in_target")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    if (script_->foreground) return *script_->foreground;
    return std::unexpected(not_scripted("foreground_in_target"));
}
std::expected<std::optional<FocusSummary>, AgentError> ScriptedBackend::focused_element_summary(uint32_t) {
    if (auto failure = enter("focused_element_summary")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    if (script_->focus) return std::optional<FocusSummary>(*script_->focus);
    return std::unexpected(not_scripted("focused_element_summary"));
}
std::expected<std::vector<std::string>, AgentError> ScriptedBackend::mdi_child_classes(uint32_t, uint64_t) {
    if (auto failure = enter("mdi_child_classes")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    if (script_->mdi_children) return *script_->mdi_children;
    return std::unexpected(not_scripted("mdi_child_classes"));
}
std::expected<std::vector<TreeRead>, AgentError> ScriptedBackend::read_tree_by_path(
    uint32_t, const std::vector<EvidenceStep>& path, const TreeLimits& limits) {
    if (auto failure = enter("read_tree_by_path")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    script_->path_asks.push_back(path);
    script_->tree_limits.push_back(limits);
    return script_->path_reads;
}
std::expected<ElementWithPath, AgentError> ScriptedBackend::element_with_path(uint32_t, std::string_view ref) {
    if (auto failure = enter("element_with_path")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    auto found = script_->elements.find(std::string(ref));
    if (found == script_->elements.end()) return std::unexpected(AgentError::make(ErrorCode::UnknownRef, "x"));
    return found->second;
}
std::expected<void, AgentError> ScriptedBackend::act_by_pattern(uint32_t, std::string_view ref,
                                                                const PatternAction& action) {
    std::string args = fmt::format("{} {}", pattern_action_word(action.kind), ref);
    if (action.kind == PatternAction::Kind::set_value) args += " " + action.text;
    return act("act_by_pattern", std::move(args));
}
std::expected<void, AgentError> ScriptedBackend::bring_into_view(uint32_t, std::string_view) {
    HELVO_UNSCRIPTED("bring_into_view");
}
std::expected<void, AgentError> ScriptedBackend::close_window(uint32_t, std::string_view ref) {
    return act("close_window", std::string(ref));
}
std::expected<void, AgentError> ScriptedBackend::post_click(uint32_t, std::string_view ref) {
    return act("post_click", std::string(ref));
}
std::expected<void, AgentError> ScriptedBackend::post_click_at(uint32_t, std::string_view ref, ClickKind kind,
                                                               std::optional<OffsetPx> offset) {
    return act("post_click_at", fmt::format("{} {} {}", click_kind_name(kind), ref, offset_text(offset)));
}
std::expected<bool, AgentError> ScriptedBackend::point_hits_target(uint32_t, std::string_view,
                                                                   std::optional<OffsetPx>) {
    if (auto failure = enter("point_hits_target")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    return script_->point_hits;
}
std::expected<void, AgentError> ScriptedBackend::send_mouse_click(uint32_t, std::string_view ref, ClickKind kind,
                                                                  std::optional<OffsetPx> offset) {
    return input("send_mouse_click", fmt::format("{} {} {}", click_kind_name(kind), ref, offset_text(offset)));
}
std::expected<void, AgentError> ScriptedBackend::post_set_text(uint32_t, std::string_view ref, std::string_view text) {
    return act("post_set_text", fmt::format("{} {}", ref, text));
}
std::expected<std::optional<std::string>, AgentError> ScriptedBackend::read_value_pattern(uint32_t, std::string_view) {
    HELVO_UNSCRIPTED("read_value_pattern");
}
std::expected<std::string, AgentError> ScriptedBackend::send_get_text(uint32_t, std::string_view) {
    HELVO_UNSCRIPTED("send_get_text");
}
std::expected<KeyboardFocus, AgentError> ScriptedBackend::keyboard_focus_in_target(uint32_t, std::string_view) {
    if (auto failure = enter("keyboard_focus_in_target")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    if (script_->keyboard_focus_answers.empty()) return script_->keyboard_focus;
    const KeyboardFocus focus = script_->keyboard_focus_answers.front();
    script_->keyboard_focus_answers.pop_front();
    return focus;
}
std::expected<void, AgentError> ScriptedBackend::set_focus(uint32_t, std::string_view ref) {
    return act("set_focus", std::string(ref));
}
std::expected<void, AgentError> ScriptedBackend::send_key(const KeyStroke& key) {
    return input("send_key", key_text(key));
}
std::expected<void, AgentError> ScriptedBackend::set_input_watch(bool on) {
    if (auto failure = enter("set_input_watch")) return std::unexpected(*failure);
    std::lock_guard guard(script_->mutex);
    script_->input_watch = on;
    if (on) script_->user_input = false;
    return {};
}
bool ScriptedBackend::user_input_seen() {
    (void)enter("user_input_seen");
    std::lock_guard guard(script_->mutex);
    return script_->input_watch && script_->user_input;
}
std::expected<uint32_t, AgentError> ScriptedBackend::backup_clipboard() { HELVO_UNSCRIPTED("backup_clipboard"); }
uint32_t ScriptedBackend::clipboard_sequence() {
    (void)enter("clipboard_sequence");
    return 0;
}
std::expected<void, AgentError> ScriptedBackend::send_copy_message(uint32_t, std::string_view) {
    HELVO_UNSCRIPTED("send_copy_message");
}
std::expected<ClipboardText, AgentError> ScriptedBackend::read_clipboard_text(uint32_t) {
    HELVO_UNSCRIPTED("read_clipboard_text");
}
std::expected<bool, AgentError> ScriptedBackend::restore_clipboard(uint32_t, uint32_t) {
    HELVO_UNSCRIPTED("restore_clipboard");
}
void ScriptedBackend::discard_clipboard_backup() { (void)enter("discard_clipboard_backup"); }

#undef HELVO_UNSCRIPTED

std::expected<std::unique_ptr<Backend>, AgentError> ScriptedFactory::create_backend() {
    ++created;
    if (throw_on_create) throw std::runtime_error("scripted build failure");
    if (refuse) return std::unexpected(*refuse);
    return std::make_unique<ScriptedBackend>(script_);
}

}  // namespace helvo::agent::testing
