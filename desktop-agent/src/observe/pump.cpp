#include "observe/pump.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/json.h"
#include "common/time_math.h"
#include "core/filter.h"
#include "core/logging.h"
#include "observe/enrichment.h"
#include "present/screen_view.h"
#include "present/snapshot.h"
#include "present/snapshot_writer.h"
#include "core/target_checks.h"

namespace helvo::agent {

namespace {

class ChannelInbox final : public PumpInbox {
public:
    explicit ChannelInbox(Receiver<PumpMessage> receiver) : receiver_(std::move(receiver)) {}
    PumpClock::time_point now() override { return PumpClock::now(); }
    void close() override { receiver_.reset(); }
    Status next(std::optional<PumpClock::time_point> deadline, std::optional<PumpMessage>& out) override {
        if (!receiver_) return Status::closed;
        if (!deadline) {
            out = receiver_->recv();
            return out ? Status::message : Status::closed;
        }
        switch (receiver_->recv_until(*deadline, out)) {
            case Receiver<PumpMessage>::Status::value: return Status::message;
            case Receiver<PumpMessage>::Status::timeout: return Status::timeout;
            case Receiver<PumpMessage>::Status::closed: break;
        }
        return Status::closed;
    }

private:
    std::optional<Receiver<PumpMessage>> receiver_;
};

nlohmann::json code_text(const AgentError& error) { return std::string(error_code_str(error.code)); }

// Enriches a focus or click payload through the worker and writes it; true when the target was found gone.
template <class Job>
bool emit_enriched(PumpState& state, std::string_view type, nlohmann::json payload, Job job, PumpClock::time_point at) {
    auto outcome = worker_call(*state.worker, state.enrich_timeout, std::move(job));
    const std::string_view status = add_enrichment_keys(payload, state.profile, outcome);
    emit_observation_event(state, type, std::move(payload), at);
    if (status != "gone") return false;
    emit_target_gone(state, state.inbox->now());
    return true;
}

bool ignored(const PumpState& state, std::string_view class_name) {
    return text_in_list(state.profile.profile.ignored_classes, class_name);
}

void stop_watch(PumpState& state) {
    if (!state.watch) return;
    if (auto watch = state.watch->take_source_stopper()) watch->stop_watch();
}

// The loop: waits for messages and, with the settle timer on, for the earlier of its two deadlines.
void pump_loop(PumpState& state) {
    std::optional<PumpClock::time_point> first;
    std::optional<PumpClock::time_point> last;
    for (;;) {
        std::optional<PumpClock::time_point> deadline;
        if (first) {
            deadline = std::min(time_math::plus_ms(*last, static_cast<uint64_t>(state.settle.count())),
                                time_math::plus_ms(*first, static_cast<uint64_t>(state.max_settle.count())));
        }
        std::optional<PumpMessage> message;
        const PumpInbox::Status status = state.inbox->next(deadline, message);
        if (status == PumpInbox::Status::closed) return;
        if (status == PumpInbox::Status::timeout) {
            const bool settled =
                state.inbox->now() >= time_math::plus_ms(*last, static_cast<uint64_t>(state.settle.count()));
            first.reset();
            last.reset();
            if (take_skeleton(state, settled)) return;
            continue;
        }
        if (std::holds_alternative<PumpStop>(*message)) return;
        const DesktopEvent& event = std::get<DesktopEvent>(*message);
        if (event.pid != state.pid) {
            ++state.dropped;
            continue;
        }
        if (process_desktop_event(state, event)) return;
        if (state.skeleton && !std::holds_alternative<desktop_event::Mark>(event.kind)) {
            last = state.inbox->now();
            if (!first) first = last;
        }
    }
}

}  // namespace

std::unique_ptr<PumpInbox> channel_inbox(Receiver<PumpMessage> receiver) {
    return std::make_unique<ChannelInbox>(std::move(receiver));
}

namespace {

// The record line (`ended`: it already ends with its "\n"), or on its failure the record closed and the error
// line on the stream.
void write_record_line(PumpState& state, std::string_view line, bool written, bool ended = false) {
    if (!state.record) return;
    if (written && (ended ? state.record->write_ended_line(line) : state.record->write_line(line))) return;
    log_warn(observe_log_target, "kayıt dosyasına yazılamadı, dosya kaydı kapatıldı");
    state.record.reset();
    (void)write_message(state.writer,
                        error_message(std::nullopt, AgentError::make(ErrorCode::Backend, record_write_failed_message)));
}

uint64_t stamp(PumpState& state, PumpClock::time_point at) {
    state.seq += 1;
    return time_math::ms_between(state.start, at);
}

}  // namespace

void emit_observation_event(PumpState& state, std::string_view type, nlohmann::json payload, PumpClock::time_point at) {
    const uint64_t t = stamp(state, at);
    payload["seq"] = state.seq;
    payload["t"] = t;
    if (state.record) {
        nlohmann::json line = payload;
        line["type"] = type;
        std::string text;
        const bool written = json::append_compact(text, line).has_value();
        write_record_line(state, text, written);
    }
    (void)write_message(state.writer, event_message(type, std::move(payload)));
    state.events += 1;
}

void emit_skeleton_snapshot(PumpState& state, const Snapshot& snapshot, const nlohmann::json& screen_member,
                            bool settled, PumpClock::time_point at) {
    // Written as text: a skeleton of thousands of elements costs many times more through JSON values. The members
    // come in byte order: nodeCount, root, screen or screenError, seq, settled, t, truncated (then type).
    std::string& text = state.skeleton_text;
    text.clear();
    text.reserve(256 + snapshot.node_count * 320);
    text += "{\"nodeCount\":" + std::to_string(snapshot.node_count) + ",\"root\":";
    bool written = append_element_node_json(text, snapshot.root);
    for (const auto& [key, value] : screen_member.items()) {
        text += ",";
        written = written && json::append_string_literal(text, key);
        text += ":";
        written = written && json::append_compact(text, value).has_value();
    }
    if (!written) {
        // A text that is not UTF-8: the value path gives it the handling of any unwritable line.
        nlohmann::json payload = serialize_snapshot(snapshot);
        payload.update(screen_member);
        payload["settled"] = settled;
        emit_observation_event(state, "skeleton", std::move(payload), at);
        return;
    }
    const uint64_t t = stamp(state, at);
    text += ",\"seq\":" + std::to_string(state.seq) + ",\"settled\":" + (settled ? "true" : "false") +
            ",\"t\":" + std::to_string(t) + ",\"truncated\":" + (snapshot.truncated ? "true" : "false");
    if (state.record) {
        // The record line is the payload with its type, written from the same text without a copy.
        const std::size_t payload_size = text.size();
        text += ",\"type\":\"skeleton\"}\n";
        write_record_line(state, text, true, true);
        text.resize(payload_size);
    }
    text += "}";
    AgentMessage message = event_message("skeleton", nullptr);
    message.payload_text = std::move(text);
    (void)state.writer.write_line(message);
    text = std::move(message.payload_text);
    state.events += 1;
}

void emit_target_gone(PumpState& state, PumpClock::time_point at) {
    state.inbox->close();
    emit_observation_event(state, "target.gone", {{"code", "TARGET_GONE"}, {"message", target_gone_message}}, at);
    state.target_gone = true;
}

bool process_desktop_event(PumpState& state, const DesktopEvent& event) {
    namespace de = desktop_event;
    return std::visit(
        [&](const auto& kind) -> bool {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, de::WindowOpened>) {
                if (ignored(state, kind.class_name)) return false;
                emit_observation_event(state, "window.opened",
                                       {{"className", kind.class_name},
                                        {"hwnd", hwnd_text(kind.hwnd)},
                                        {"kind", window_kind_text(kind.kind)}},
                                       event.at);
            } else if constexpr (std::is_same_v<K, de::WindowClosed>) {
                if (kind.class_name && ignored(state, *kind.class_name)) return false;
                nlohmann::json payload{{"hwnd", hwnd_text(kind.hwnd)}};
                if (kind.class_name) payload["className"] = *kind.class_name;
                emit_observation_event(state, "window.closed", std::move(payload), event.at);
            } else if constexpr (std::is_same_v<K, de::Foreground>) {
                emit_observation_event(state, "window.foreground",
                                       {{"className", kind.class_name}, {"hwnd", hwnd_text(kind.hwnd)}}, event.at);
            } else if constexpr (std::is_same_v<K, de::MenuStart>) {
                emit_observation_event(state, "menu.start", {{"popup", kind.popup}}, event.at);
            } else if constexpr (std::is_same_v<K, de::MenuEnd>) {
                emit_observation_event(state, "menu.end", {{"popup", kind.popup}}, event.at);
            } else if constexpr (std::is_same_v<K, de::Focus>) {
                nlohmann::json payload{{"className", kind.class_name}, {"hwnd", hwnd_text(kind.hwnd)}};
                return emit_enriched(state, "focus.changed", std::move(payload),
                                     focus_enrichment_job(state.pid, kind.class_name, kind.hwnd), event.at);
            } else if constexpr (std::is_same_v<K, de::Click>) {
                nlohmann::json payload{{"button", mouse_button_text(kind.button)},
                                       {"className", kind.class_name},
                                       {"hwnd", hwnd_text(kind.hwnd)},
                                       {"pos", click_pos(kind.window_rect, kind.x, kind.y)},
                                       {"windowClass", kind.window_class}};
                return emit_enriched(state, "click", std::move(payload),
                                     click_enrichment_job(state.pid, kind.class_name, kind.hwnd, kind.x, kind.y),
                                     event.at);
            } else if constexpr (std::is_same_v<K, de::TreeChanged>) {
                // Only moves the settle timer.
            } else if constexpr (std::is_same_v<K, de::Exit>) {
                emit_target_gone(state, event.at);
                return true;
            } else {
                emit_observation_event(state, "mark", {{"label", mask_text(kind.label, true)}}, event.at);
            }
            return false;
        },
        event.kind);
}

JobFn<TreeRead> skeleton_tree_job(uint32_t pid, TreeLimits limits) {
    return [pid, limits](Backend& backend) {
        return with_gone_check(backend, pid, [&] { return backend.read_tree(pid, ForegroundScope{}, limits); });
    };
}

TreeLimits screen_view_limits(const CompiledProfile& profile) {
    return TreeLimits{profile.profile.screen.max_nodes.value_or(default_screen_max_nodes), 10, true, false};
}

JobFn<nlohmann::json> screen_view_job(CompiledProfile profile, uint32_t pid) {
    return [profile = std::move(profile), pid](Backend& backend) {
        return with_gone_check(backend, pid, [&]() -> std::expected<nlohmann::json, AgentError> {
            auto view = build_screen_view(backend, pid, profile, screen_view_limits(profile));
            if (!view) return std::unexpected(view.error());
            return serialize_screen_view(*view);
        });
    };
}

bool take_skeleton(PumpState& state, bool settled) {
    auto read = worker_call(*state.worker, skeleton_job_timeout, skeleton_tree_job(state.pid, *state.skeleton));
    const PumpClock::time_point at = state.inbox->now();
    if (!read) {
        if (read.error().code == ErrorCode::TargetGone) {
            emit_target_gone(state, at);
            return true;
        }
        emit_observation_event(state, "skeleton", {{"error", code_text(read.error())}, {"settled", settled}}, at);
        return false;
    }
    const Snapshot snapshot = build_snapshot(SnapshotOptions{state.profile, false}, *read);
    auto screen = worker_call(*state.worker, skeleton_job_timeout, screen_view_job(state.profile, state.pid));
    nlohmann::json screen_member = nlohmann::json::object();
    if (!screen) {
        if (screen.error().code == ErrorCode::TargetGone) {
            emit_target_gone(state, state.inbox->now());
            return true;
        }
        screen_member["screenError"] = code_text(screen.error());
    } else {
        screen_member["screen"] = std::move(*screen);
    }
    emit_skeleton_snapshot(state, snapshot, screen_member, settled, at);
    return false;
}

ObservationSummary run_observation_pump(PumpState& state) {
    try {
        pump_loop(state);
    } catch (...) {
        log_error(observe_log_target, "gözlem pompasında panik, gözlem kapanıyor");
    }
    stop_watch(state);
    return ObservationSummary{state.events, state.dropped, state.target_gone};
}

}  // namespace helvo::agent
