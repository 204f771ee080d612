#include "drive/boxes.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "core/wiped_text.h"
#include "common/text_fold.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "drive/resolve.h"
#include "drive/where.h"
#include "common/time_math.h"
#include "core/filter.h"
#include "core/logging.h"
#include "present/screen_view.h"
#include "present/snapshot.h"

namespace helvo::agent {

namespace {

constexpr uint64_t default_box_max_nodes = 4000;
constexpr int box_gone_checks = 15;
constexpr uint64_t box_gone_poll_ms = 100;

constexpr std::array<std::string_view, 2> confirm_words = {"tamam", "ok"};
constexpr std::array<std::string_view, 25> forbidden_words = {
    "sil",       "kaydet", "onay",   "gönder", "imza",   "evet",   "iptal",   "bastır", "yazdır",
    "sonlandır", "vazgeç", "reddet", "delete", "remove", "save",   "confirm", "submit", "send",
    "sign",      "yes",    "cancel", "print",  "apply",  "uygula", "discard",
};

const std::vector<std::string>& folded_forbidden_words() {
    static const std::vector<std::string> folded = [] {
        std::vector<std::string> words;
        for (std::string_view word : forbidden_words) words.push_back(fold_turkish(word));
        return words;
    }();
    return folded;
}

// A box window read and classified.
struct BoxRead {
    Snapshot snapshot;
    WindowView view;
    std::string text;  // the message text, raw; wiped when the read is dropped
    BoxRead() = default;
    BoxRead(const BoxRead&) = delete;
    BoxRead& operator=(const BoxRead&) = delete;
    ~BoxRead() { drop_wiped_text(text); }
};

enum class ReadOutcome : uint8_t { read, changed };

// Reads the box window; `changed` when the read's root is of another class (the box flickered or was replaced).
std::expected<ReadOutcome, DriveFailure> read_box(StepRun& run, const RelevantWindow& box, BoxRead& out,
                                                  bool with_text) {
    Backend& backend = *run.backend;
    const CompiledProfile& profile = run.env.target;
    auto read = backend.read_tree(run.env.pid, TopWindowScope{box.index}, box_read_limits(profile));
    if (!read) return std::unexpected(drive_code_from_agent_error(read.error().code, backend, run.env.pid));
    if (read->root.props.class_name != box.window.class_name) return ReadOutcome::changed;
    out.snapshot = build_snapshot(SnapshotOptions{profile, true}, *read);
    out.view = classify_dialog(out.snapshot.root, box.window.kind, profile);
    if (with_text) {
        std::vector<std::string> pieces;
        collect_box_texts(read->root, pieces);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) out.text += '\n';
            out.text += pieces[i];
            drop_wiped_text(pieces[i]);
        }
    }
    return ReadOutcome::read;
}

enum class Verdict : uint8_t { press, close, block };

struct Decision {
    Verdict verdict = Verdict::block;
    std::string label;     // the button to press
    std::string_view why;  // the reason of a block
};

Decision block(std::string_view why) { return {Verdict::block, {}, why}; }

// A candidate label: withheld or forbidden labels are never pressed.
Decision press_candidate(const std::string& label) {
    if (label.empty() || label == "~") return block("unknown-button");
    if (is_forbidden_name(label)) return block("forbidden");
    return {Verdict::press, label, {}};
}

Decision decide_by_class_rule(const InterruptionRule& rule, const WindowView& view) {
    switch (rule.action) {
        case InterruptionAction::stop: return block("policy");
        case InterruptionAction::close: return {Verdict::close, {}, {}};
        case InterruptionAction::press: break;
    }
    if (!rule.button) {
        if (view.buttons.size() != 1) return block("no-button");
        return press_candidate(view.buttons.front());
    }
    for (const std::string& label : view.buttons) {
        if (same_name(label, *rule.button)) return press_candidate(label);
    }
    return block("no-button");
}

Decision decide_without_rule(const WindowView& view) {
    if (view.kind == "form") return block("form");
    if (view.kind == "soru") return block("question");
    if (view.buttons.size() != 1) return block("no-button");
    const std::string& label = view.buttons.front();
    const std::vector<std::string> words = name_words(label);
    const bool confirm = words.size() == 1 &&
                         std::find(confirm_words.begin(), confirm_words.end(), words.front()) != confirm_words.end();
    if (!confirm) return block(is_forbidden_name(label) ? "forbidden" : "unknown-button");
    return press_candidate(label);
}

Decision decide(const std::vector<InterruptionRule>& rules, const WindowView& view) {
    const InterruptionRule* class_rule = nullptr;
    const InterruptionRule* wildcard = nullptr;
    for (const InterruptionRule& rule : rules) {
        if (!class_rule && rule.class_name == view.class_name) class_rule = &rule;
        if (!wildcard && rule.class_name == "*") wildcard = &rule;
    }
    Decision decision = class_rule ? decide_by_class_rule(*class_rule, view) : decide_without_rule(view);
    if (decision.verdict != Verdict::block || rules.empty() || !wildcard) return decision;
    // A wildcard may only replace what no class rule decided, or a class rule that found nothing to press; a
    // class rule's "policy" or "forbidden" stands.
    const bool replaceable = !class_rule || decision.why == "unknown-button" || decision.why == "no-button";
    if (!replaceable) return decision;
    switch (wildcard->action) {
        case InterruptionAction::stop: return block("policy");
        case InterruptionAction::close: return {Verdict::close, {}, {}};
        case InterruptionAction::press: return decision;
    }
    return decision;
}

void record_decision(StepRun& run, nlohmann::json payload) {
    emit_drive_event(run.env, "drive.interruption", payload);
    run.interruptions.push_back(std::move(payload));
}

std::unexpected<DriveFailure> blocked(StepRun& run, nlohmann::json payload, std::string_view why,
                                      const WindowView& view) {
    payload["action"] = "blocked";
    payload["why"] = why;
    record_decision(run, std::move(payload));
    return drive_failure(DriveCode::BLOCKED_BY_DIALOG, {{"interruption", serialize_window_view(view)}, {"why", why}});
}

// The answered box: its entry (message text masked, dates too), then its payload.
void record_answer(StepRun& run, nlohmann::json payload, const BoxRead& box, std::string button,
                   std::string_view action) {
    const uint64_t at_ms = time_math::unix_ms(std::chrono::system_clock::now());
    run.confirmations.push_back(InterruptionEntry{box.view.class_name, std::move(button), mask_text(box.text, true),
                                                  box.view.kind, action, at_ms});
    payload["action"] = action;
    record_decision(run, std::move(payload));
}

std::expected<void, DriveFailure> after_answer(StepRun& run, const std::string& key) {
    auto gone = wait_box_gone(run, key);
    if (!gone) return std::unexpected(std::move(gone.error()));
    if (*gone == BoxGone::still_there) return drive_failure(DriveCode::BLOCKED_BY_DIALOG, {{"why", "not-closed"}});
    return {};
}

}  // namespace

TreeLimits box_read_limits(const CompiledProfile& profile) {
    return TreeLimits{profile.profile.screen.max_nodes.value_or(default_box_max_nodes), 10, true, false};
}

void emit_drive_event(const DriveEnv& env, std::string_view name, nlohmann::json payload) {
    if (!env.writer) return;
    write_message(*env.writer, event_message(name, std::move(payload)));
}

std::vector<std::string> name_words(std::string_view text) {
    std::string without_amp;
    without_amp.reserve(text.size());
    for (char c : text) {
        if (c != '&') without_amp += c;
    }
    const std::string folded = fold_turkish(without_amp);
    std::vector<std::string> words;
    std::string word;
    for (std::size_t pos = 0; pos < folded.size();) {
        const utf8::Step step = utf8::next(folded, pos);
        if (unicode::is_alphanumeric(step.code_point)) {
            utf8::append(word, step.code_point);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
        pos += step.length;
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

bool is_forbidden_name(std::string_view text) {
    for (const std::string& word : name_words(text)) {
        for (const std::string& forbidden : folded_forbidden_words()) {
            if (word.starts_with(forbidden)) return true;
        }
    }
    return false;
}

void collect_box_texts(const UiNode& node, std::vector<std::string>& texts) {
    for (const UiNode& child : node.children) {
        const std::string& type = child.props.control_type;
        if (type == "Button" || type == "TitleBar" || type == "ScrollBar" || type == "SplitButton") continue;
        const std::string_view trimmed = unicode::trim_white_space(child.props.name);
        if (!trimmed.empty()) texts.emplace_back(trimmed);
        collect_box_texts(child, texts);
    }
}

namespace {

void collect_buttons(const ElementNode& node, std::string_view label, std::vector<const ElementNode*>& found) {
    for (const ElementNode& child : node.children) {
        const std::string& type = child.info.control_type;
        if (type == "TitleBar" || type == "ScrollBar") continue;
        if ((type == "Button" || type == "SplitButton") && child.info.name && same_name(*child.info.name, label))
            found.push_back(&child);
        collect_buttons(child, label, found);
    }
}

}  // namespace

const ElementNode* find_box_button(const ElementNode& root, std::string_view label) {
    std::vector<const ElementNode*> found;
    collect_buttons(root, label, found);
    return found.size() == 1 ? found.front() : nullptr;
}

bool drive_interrupted(const DriveEnv& env) {
    return env.stop_requested() || (env.user_input && env.user_input->load());
}

std::expected<void, DriveFailure> handle_boxes(StepRun& run, const std::vector<InterruptionRule>& rules) {
    auto windows = check_session(run);
    if (!windows) return std::unexpected(std::move(windows.error()));
    const std::optional<RelevantWindow> front = front_box(*windows, run.env.target);
    if (!front) return {};

    BoxRead box;
    auto read = read_box(run, *front, box, true);
    if (!read) return std::unexpected(std::move(read.error()));
    if (*read == ReadOutcome::changed) return {};

    const WindowView& view = box.view;
    nlohmann::json payload = {
        {"buttons", view.buttons},
        {"className", view.class_name},
        {"kind", view.kind},
        {"textShape", plain_text_shape(box.text)},
    };

    Backend& backend = *run.backend;
    const uint32_t pid = run.env.pid;
    const Decision decision = decide(rules, view);
    switch (decision.verdict) {
        case Verdict::block: return blocked(run, std::move(payload), decision.why, view);
        case Verdict::press: {
            const ElementNode* button = find_box_button(box.snapshot.root, decision.label);
            if (!button) return blocked(run, std::move(payload), "no-button", view);
            if (drive_interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
            auto pressed = backend.act_by_pattern(pid, button->info.ref, PatternAction::invoke());
            if (!pressed && pressed.error().code == ErrorCode::UnsupportedAction)
                pressed = backend.post_click(pid, button->info.ref);
            if (!pressed) {
                if (pressed.error().code != ErrorCode::UnsupportedAction)
                    return std::unexpected(drive_code_from_agent_error(pressed.error().code, backend, pid));
                payload["action"] = "blocked";
                payload["why"] = "press-failed";
                record_decision(run, std::move(payload));
                return drive_failure(DriveCode::BLOCKED_BY_DIALOG, {{"why", "press-failed"}});
            }
            log_info(drive_log_target, "sürücü: kutu onaylandı ({})", view.class_name);
            payload["button"] = decision.label;
            record_answer(run, std::move(payload), box, decision.label, "confirmed");
            return after_answer(run, view.key);
        }
        case Verdict::close: {
            if (drive_interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
            auto closed = backend.close_window(pid, box.snapshot.root.info.ref);
            if (!closed) {
                if (closed.error().code != ErrorCode::UnsupportedAction)
                    return std::unexpected(drive_code_from_agent_error(closed.error().code, backend, pid));
                payload["action"] = "blocked";
                payload["why"] = "close-failed";
                record_decision(run, std::move(payload));
                return drive_failure(DriveCode::BLOCKED_BY_DIALOG, {{"why", "close-failed"}});
            }
            log_info(drive_log_target, "sürücü: kutu kapatıldı ({})", view.class_name);
            record_answer(run, std::move(payload), box, std::string(), "closed");
            return after_answer(run, view.key);
        }
    }
    return {};
}

std::expected<BoxGone, DriveFailure> wait_box_gone(StepRun& run, std::string_view key) {
    for (int check = 0; check < box_gone_checks; ++check) {
        auto windows = check_session(run);
        if (!windows) return std::unexpected(std::move(windows.error()));
        const std::optional<RelevantWindow> front = front_box(*windows, run.env.target);
        if (!front) return BoxGone::gone;
        BoxRead box;
        auto read = read_box(run, *front, box, false);
        if (!read) {
            const DriveFailure& failure = read.error();
            const bool inconclusive = failure.code == DriveCode::ACTION_FAILED && failure.detail.is_object() &&
                                      failure.detail.contains("code");
            if (!inconclusive) return std::unexpected(std::move(read.error()));
        } else if (*read == ReadOutcome::read && box.view.key != key) {
            // Another box, or the same box with other content, is in front now.
            return BoxGone::gone;
        }
        if (auto waited = wait_or_stop(run, box_gone_poll_ms); !waited) return std::unexpected(waited.error());
    }
    return BoxGone::still_there;
}

std::expected<bool, DriveFailure> modal_box_open(StepRun& run) {
    auto windows = check_session(run);
    if (!windows) return std::unexpected(std::move(windows.error()));
    const CompiledProfile& profile = run.env.target;
    const std::vector<RelevantWindow> relevant = relevant_windows(*windows, profile);
    const std::optional<int64_t> area = largest_window_area(relevant);
    for (const RelevantWindow& window : relevant) {
        if (is_box_window(window.window, area.has_value(), area.value_or(0), profile)) return true;
    }
    return false;
}

}  // namespace helvo::agent
