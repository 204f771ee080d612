#include "drive/arrival.h"

#include <algorithm>
#include <variant>

#include "core/wiped_text.h"
#include "common/time_math.h"
#include "drive/boxes.h"
#include "drive/fast.h"
#include "core/logging.h"
#include "present/summary.h"

namespace helvo::agent {

namespace {

// Window, focus, tree and value changes: what can move an arrival forward. Menus and clicks cannot.
constexpr WatchFilter arrival_filter{true, false, true, false, true, true};

// Whether an event of the target can bring an arrival: windows opening, closing or coming to the front, the focus
// moving, the tree changing, the process ending.
bool counts_for_arrival(const DesktopEvent& event, uint32_t pid) {
    if (event.pid != pid) return false;
    return std::visit(
        [](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            return std::is_same_v<K, desktop_event::WindowOpened> || std::is_same_v<K, desktop_event::WindowClosed> ||
                   std::is_same_v<K, desktop_event::Foreground> || std::is_same_v<K, desktop_event::Focus> ||
                   std::is_same_v<K, desktop_event::TreeChanged> || std::is_same_v<K, desktop_event::Exit>;
        },
        event.kind);
}

// ---- region digest ----

constexpr std::string_view flag_text(bool flag) { return flag ? "true" : "false"; }

// "(" class|type|name|value|visible|enabled|childCount, the children's digests, ")", for each node depth first.
template <class Out>
void digest_node(const UiNode& node, Out&& out) {
    const ElementProps& p = node.props;
    const std::string count = std::to_string(p.child_count);
    for (std::string_view piece :
         {std::string_view("("), std::string_view(p.class_name), std::string_view("|"),
          std::string_view(p.control_type), std::string_view("|"), std::string_view(p.name), std::string_view("|"),
          std::string_view(p.value), std::string_view("|"), flag_text(p.visible), std::string_view("|"),
          flag_text(p.enabled), std::string_view("|"), std::string_view(count)})
        out(piece);
    for (const UiNode& child : node.children) digest_node(child, out);
    out(")");
}

// The text is sized first and written into one allocation: growing it would leave copies of the target's texts in
// freed memory.
std::string region_hash(const UiNode& root) {
    std::size_t size = 0;
    digest_node(root, [&](std::string_view piece) { size += piece.size(); });
    std::string text;
    text.reserve(size);
    digest_node(root, [&](std::string_view piece) { text.append(piece); });
    std::string hash = state_key_hash(text);
    drop_wiped_text(text);
    return hash;
}

// Whether a region counts as changed: a different hash, or present on one side and gone on the other.
bool region_changed(const RegionPrint& before, const RegionPrint& now) {
    if (before.kind != now.kind) return true;
    return before.kind == RegionPrint::Kind::present && before.hash != now.hash;
}

std::optional<std::string> known_ref_of(const RegionPrint& print) {
    if (print.kind == RegionPrint::Kind::present) return print.ref;
    return std::nullopt;
}

// The missing parts of the whole expectation, and the anyOf entry that completed it.
struct CheckResult {
    std::vector<std::string> missing;
    std::optional<std::size_t> via;
};

std::expected<CheckResult, DriveFailure> check_arrival(StepRun& run, const ArrivalSpec& direct, const Expect& expect,
                                                       const ArrivalWatch& watch, const std::vector<TopWindow>& now,
                                                       const WhereState& where, bool full) {
    static const RegionPrint no_region;
    const auto region_at = [&](std::size_t i) -> const RegionPrint& {
        return i < watch.regions.size() ? watch.regions[i] : no_region;
    };
    CheckResult result;
    auto missing = arrival_missing_parts(run, direct, watch.windows_before, region_at(0), now, where, full);
    if (!missing) return std::unexpected(std::move(missing.error()));
    result.missing = std::move(*missing);
    if (!result.missing.empty() || expect.any_of.empty()) return result;
    for (std::size_t i = 0; i < expect.any_of.size(); ++i) {
        auto entry =
            arrival_missing_parts(run, expect.any_of[i], watch.windows_before, region_at(i + 1), now, where, full);
        if (!entry) return std::unexpected(std::move(entry.error()));
        if (entry->empty()) {
            result.via = i;
            return result;
        }
    }
    result.missing = {"anyOf"};
    return result;
}

bool flags_up(const StepRun& run) { return drive_interrupted(run.env); }

}  // namespace

void add_arrival_data(nlohmann::json& data, const ArrivalResult& result) {
    data["arrivedBy"] = result.by;
    data["arrivedMs"] = result.ms;
    if (result.via) data["arrivedVia"] = *result.via;
}

std::size_t count_visible_of_class(const std::vector<TopWindow>& windows, std::string_view class_name) {
    return static_cast<std::size_t>(std::count_if(
        windows.begin(), windows.end(), [&](const TopWindow& w) { return w.visible && w.class_name == class_name; }));
}

std::vector<std::string> expected_opened_classes(const Expect& expect) {
    std::vector<std::string> classes;
    if (expect.window && expect.window->opened) classes.push_back(*expect.window->opened);
    for (const ArrivalSpec& entry : expect.any_of)
        if (entry.window && entry.window->opened) classes.push_back(*entry.window->opened);
    return classes;
}

std::expected<RegionPrint, DriveFailure> region_fingerprint(StepRun& run, const Evidence& region,
                                                            const std::optional<std::string>& known_ref) {
    std::string ref;
    if (known_ref) {
        ref = *known_ref;
    } else {
        auto located = resolve_fast(run, region);
        if (!located) return std::unexpected(std::move(located.error()));
        ref = std::move(located->element.ref);
    }
    Backend& backend = *run.backend;
    auto read = backend.read_tree(run.env.pid, ElementScope{ref}, region_read_limits);
    if (!read) {
        const ErrorCode code = read.error().code;
        if (code == ErrorCode::UnknownRef || code == ErrorCode::ElementGone)
            return RegionPrint{RegionPrint::Kind::gone, {}, {}};
        return std::unexpected(drive_code_from_agent_error(code, backend, run.env.pid));
    }
    return RegionPrint{RegionPrint::Kind::present, std::move(ref), region_hash(read->root)};
}

std::expected<std::optional<ArrivalWatch>, DriveFailure> subscribe_arrival(StepRun& run, const Expect& expect) {
    const ArrivalSpec direct = direct_arrival_spec(expect);
    if (direct.empty() && expect.any_of.empty()) return std::optional<ArrivalWatch>();

    ArrivalWatch watch;
    watch.pid = run.env.pid;
    if (run.env.events) {
        auto [sender, receiver] = make_channel<DesktopEvent>();
        // Each event wakes the arrival wait at once.
        if (run.env.drive) sender = sender.then_call([drive = run.env.drive] { drive->wake(); });
        auto started = run.env.events->start_watch(run.env.pid, arrival_filter, std::move(sender));
        if (started) {
            watch.receiver.emplace(std::move(receiver));
            watch.watch = std::move(*started);
        } else {
            log_warn(drive_log_target, "sürücü: varış olaylarına abone olunamadı ({}), denetimle beklenecek",
                     error_code_str(started.error().code));
        }
    }

    auto windows = check_session(run);
    if (!windows) return std::unexpected(std::move(windows.error()));
    watch.windows_before = std::move(*windows);

    const auto print_of = [&](const ArrivalSpec& spec) -> std::expected<RegionPrint, DriveFailure> {
        if (!spec.region) return RegionPrint{};
        return region_fingerprint(run, spec.region->evidence, std::nullopt);
    };
    auto first = print_of(direct);
    if (!first) return std::unexpected(std::move(first.error()));
    watch.regions.push_back(std::move(*first));
    for (const ArrivalSpec& entry : expect.any_of) {
        auto print = print_of(entry);
        if (!print) return std::unexpected(std::move(print.error()));
        watch.regions.push_back(std::move(*print));
    }
    return std::optional<ArrivalWatch>(std::move(watch));
}

std::expected<std::vector<std::string>, DriveFailure> arrival_missing_parts(StepRun& run, const ArrivalSpec& spec,
                                                                            const std::vector<TopWindow>& before,
                                                                            const RegionPrint& region_before,
                                                                            const std::vector<TopWindow>& now,
                                                                            const WhereState& where, bool full_check) {
    std::vector<std::string> missing;
    if (spec.window && spec.window->opened &&
        count_visible_of_class(now, *spec.window->opened) <= count_visible_of_class(before, *spec.window->opened))
        missing.emplace_back("window.opened");
    if (spec.window && spec.window->closed && count_visible_of_class(now, *spec.window->closed) > 0)
        missing.emplace_back("window.closed");
    if (spec.mdi_child && where.mdi_child != spec.mdi_child) missing.emplace_back("mdiChild");
    if (spec.focus && !(where.focus && where.focus->class_name == spec.focus->class_name &&
                        where.focus->control_type == spec.focus->control_type))
        missing.emplace_back("focus");
    if (spec.region && missing.empty()) {
        if (!full_check) {
            missing.emplace_back("region");
        } else {
            auto print = region_fingerprint(run, spec.region->evidence, known_ref_of(region_before));
            if (!print) return std::unexpected(std::move(print.error()));
            if (!region_changed(region_before, *print)) missing.emplace_back("region");
        }
    }
    return missing;
}

std::expected<ArrivalResult, DriveFailure> wait_arrival(StepRun& run, const StepRequest& step, const Expect& expect,
                                                        ArrivalWatch& watch, SteadyClock::time_point start) {
    const ArrivalSpec direct = direct_arrival_spec(expect);
    const std::vector<std::string> opening = expected_opened_classes(expect);
    std::string_view next = "check";
    bool full = true;
    SteadyClock::time_point last_full{};

    for (;;) {
        if (flags_up(run)) return drive_failure(DriveCode::STOPPED);
        auto windows = check_session(run);
        if (!windows) return std::unexpected(std::move(windows.error()));

        // A box of a class the step waits for is the arrival itself, not an interruption.
        if (auto box = front_box(*windows, run.env.target);
            box && std::find(opening.begin(), opening.end(), box->window.class_name) == opening.end()) {
            phase_begin(run, StepPhase::boxes);
            auto handled = handle_boxes(run, step.policy.interruptions);
            phase_end(run);
            if (!handled) return std::unexpected(std::move(handled.error()));
            continue;
        }

        auto where = read_where_state(*run.backend, run.env.pid, run.env.target);
        if (!where) return std::unexpected(drive_code_from_agent_error(where.error().code, *run.backend, run.env.pid));
        if (full) last_full = run.now();

        auto checked = check_arrival(run, direct, expect, watch, *windows, *where, full);
        if (!checked) return std::unexpected(std::move(checked.error()));
        const SteadyClock::time_point now = run.now();
        if (checked->missing.empty()) return ArrivalResult{next, time_math::ms_between(start, now), checked->via};
        if (now >= run.deadline)
            return drive_failure(DriveCode::NOT_ARRIVED, {{"why", "arrival"}, {"waiting", checked->missing}});

        const SteadyClock::time_point wait_end =
            now + std::min<SteadyClock::duration>(run.deadline - now, arrival_poll);
        next = "check";
        if (watch.receiver) {
            // The events the action caused are already queued: the first look sees them.
            for (;;) {
                if (flags_up(run)) return drive_failure(DriveCode::STOPPED);
                const SteadyClock::time_point at = run.now();
                if (at >= wait_end) break;
                if (run.sleep) {
                    run.sleep(std::min<SteadyClock::duration>(wait_end - at, wait_slice));
                } else {
                    // Woken by the watch's next event (its sender wakes the drive), a stop, or the end.
                    pause_until(run.env, wait_end, [&] { return watch.receiver->has_queued(); });
                }
                bool counted = false;
                while (auto event = watch.receiver->try_recv())
                    counted = counts_for_arrival(*event, watch.pid) || counted;
                if (counted) {
                    next = "event";
                    break;
                }
            }
        } else {
            // Rounded up: a wait of no milliseconds would check again at the same instant.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wait_end - now);
            const uint64_t ms = static_cast<uint64_t>(std::max<int64_t>(left.count(), 1));
            if (auto waited = wait_or_stop(run, ms); !waited) return std::unexpected(std::move(waited.error()));
        }
        full = next == "event" || run.now() - last_full >= arrival_full_check_every;
    }
}

}  // namespace helvo::agent
