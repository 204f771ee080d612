#include "services/consultation/consultation.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <span>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "common/typed_json.h"
#include "events.h"
#include "platform/sleep_inhibit.h"

namespace helvo::services::consultation {
namespace {

using typed_json::assign;
using typed_json::Field;
using typed_json::Node;
using typed_json::Reader;
using typed_json::Result;

constexpr std::size_t consultation_field_count = 13;

// A variant given as its text or as an object with that text as its only key and null as the value.
template <class E>
Result<E> read_variant(const Node& node, std::span<const std::string_view> names, std::string_view expected_list) {
    std::string text;
    if (node.is_string()) {
        text = node.text;
    } else if (node.is_object()) {
        if (node.members.size() != 1) return std::unexpected(typed_json::invalid_value("map", "map with a single key"));
        const auto& member = node.members.front();
        if (!member.node().is_null()) {
            return std::unexpected(typed_json::invalid_type(typed_json::found_text(member.node()), "unit variant"));
        }
        text = member.key;
    } else {
        return std::unexpected(typed_json::invalid_type(typed_json::found_text(node), "string or map"));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return static_cast<E>(i);
    }
    return std::unexpected(fmt::format("unknown variant `{}`, expected {}", text, expected_list));
}

constexpr std::string_view priority_names[] = {"normal", "urgent"};
constexpr std::string_view status_names[] = {"pending", "accepted", "cancelled"};

Result<void> read_received_at(const Reader& r, const Node& n, Consultation& c) {
    auto text = r.string(n);
    if (!text) return std::unexpected(std::move(text.error()));
    auto time = parse_rfc3339(*text);
    if (!time) return std::unexpected(std::move(time.error()));
    c.received_at = *time;
    return {};
}

#define HELVO_TEXT_FIELD(key, member)                                                                      \
    {                                                                                                      \
        key, [](const Reader& r, const Node& n, Consultation& c) { return assign(r.string(n), c.member); } \
    }

const Field<Consultation> consultation_fields[consultation_field_count] = {
    HELVO_TEXT_FIELD("id", id),
    {"receivedAt", read_received_at},
    HELVO_TEXT_FIELD("department", department),
    HELVO_TEXT_FIELD("patientRef", patient_ref),
    {"priority",
     [](const Reader&, const Node& n, Consultation& c) {
         return assign(read_variant<ConsultationPriority>(n, priority_names, "`normal` or `urgent`"), c.priority);
     }},
    {"status",
     [](const Reader&, const Node& n, Consultation& c) {
         return assign(read_variant<ConsultationStatus>(n, status_names, "one of `pending`, `accepted`, `cancelled`"),
                       c.status);
     }},
    HELVO_TEXT_FIELD("requestingDept", requesting_dept),
    HELVO_TEXT_FIELD("requestingBranch", requesting_branch),
    {"patientAge", [](const Reader& r, const Node& n, Consultation& c) { return assign(r.u32(n), c.patient_age); }},
    HELVO_TEXT_FIELD("triage", triage),
    HELVO_TEXT_FIELD("istemSebebi", istem_sebebi),
    {"alarmTriggered",
     [](const Reader& r, const Node& n, Consultation& c) { return assign(r.boolean(n), c.alarm_triggered); }, false},
    {"notificationRead",
     [](const Reader& r, const Node& n, Consultation& c) { return assign(r.boolean(n), c.notification_read); }, false},
};

#undef HELVO_TEXT_FIELD

Result<Consultation> read_consultation(const Reader& reader, const Node& node) {
    if (node.is_array() && node.items.size() > consultation_field_count) {
        return std::unexpected(typed_json::invalid_length(node.items.size(), "fewer elements in array"));
    }
    return typed_json::read_record<Consultation>(reader, node, "Consultation", consultation_fields, Consultation{});
}

}  // namespace

// ---- records

std::expected<std::vector<Consultation>, std::string> parse_consultation_list(const nlohmann::json& value) {
    const Reader reader;
    return reader.sequence<Consultation>(typed_json::node_from_json(value), read_consultation);
}

std::string describe_poll_reply(const nlohmann::json& value) {
    if (value.is_array()) {
        if (value.empty()) return "[0]";
        return fmt::format("[{}; ilk={}]", value.size(), describe_poll_reply(value.front()));
    }
    if (value.is_object()) {
        std::vector<std::string> keys;
        for (const auto& item : value.items()) keys.push_back(item.key());
        std::sort(keys.begin(), keys.end());
        return fmt::format("{{{}}}", fmt::join(keys, ","));
    }
    if (value.is_null()) return "<null>";
    if (value.is_boolean()) return "<bool>";
    if (value.is_number()) return "<number>";
    return "<string>";
}

std::size_t count_pending(const std::vector<Consultation>& list) {
    return static_cast<std::size_t>(std::count_if(
        list.begin(), list.end(), [](const Consultation& c) { return c.status == ConsultationStatus::pending; }));
}

std::uint64_t age_minutes(UtcTime received, UtcTime now) {
    // Whole seconds of the difference, rounded toward zero.
    std::int64_t seconds = now.unix_seconds - received.unix_seconds;
    const std::int64_t nanos = static_cast<std::int64_t>(now.nanos) - static_cast<std::int64_t>(received.nanos);
    if (seconds > 0 && nanos < 0)
        seconds -= 1;
    else if (seconds < 0 && nanos > 0)
        seconds += 1;
    if (seconds <= 0) return 0;
    return static_cast<std::uint64_t>(seconds / 60);
}

std::string format_received_at(UtcTime t) { return format_rfc3339(t, FractionDigits::auto_, UtcSuffix::z); }

nlohmann::ordered_json view_json(const ConsultationView& view) {
    const Consultation& c = view.record;
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = c.id;
    out["receivedAt"] = format_received_at(c.received_at);
    out["department"] = c.department;
    out["patientRef"] = c.patient_ref;
    out["priority"] = priority_names[static_cast<std::size_t>(c.priority)];
    out["status"] = status_names[static_cast<std::size_t>(c.status)];
    out["requestingDept"] = c.requesting_dept;
    out["requestingBranch"] = c.requesting_branch;
    out["patientAge"] = c.patient_age;
    out["triage"] = c.triage;
    out["istemSebebi"] = c.istem_sebebi;
    out["alarmTriggered"] = c.alarm_triggered;
    out["notificationRead"] = c.notification_read;
    out["ageMinutes"] = view.age_minutes;
    return out;
}

nlohmann::ordered_json views_json(const std::vector<ConsultationView>& views) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& view : views) out.push_back(view_json(view));
    return out;
}

// ---- store

ConsultationService::ConsultationService() {
    auto engine = std::make_shared<std::pair<std::mutex, std::mt19937_64>>();
    engine->second.seed(std::random_device{}());
    poll_random_ = [engine](std::int64_t lo, std::int64_t hi) {
        std::lock_guard lock(engine->first);
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine->second);
    };
    keep_awake_requester_ = [](std::string_view reason) { return platform::request_keep_awake(reason); };
}

ConsultationService::~ConsultationService() {
    std::unique_ptr<platform::KeepAwakeRequest> held;
    {
        auto guard = lock_keep_awake_guard();
        held = std::move(*guard);
    }
}

void ConsultationService::merge_consultations(const std::vector<Consultation>& fetched) {
    auto store = lock_consultations();
    merge_locked(*store, fetched);
}

bool ConsultationService::merge_fetched_for(const std::vector<Consultation>& fetched,
                                            const std::function<bool()>& still_theirs) {
    auto store = lock_consultations();
    if (still_theirs && !still_theirs()) return false;
    merge_locked(*store, fetched);
    std::vector<ConsultationView> views;
    views.reserve(store->size());
    const UtcTime now = utc_now();
    for (const auto& [id, c] : *store) views.push_back({c, age_minutes(c.received_at, now)});
    emit_consultations_updated(views);
    return true;
}

void ConsultationService::merge_locked(ConsultationMap& store, const std::vector<Consultation>& fetched) {
    std::unordered_set<std::string_view> fetched_ids;
    fetched_ids.reserve(fetched.size());
    for (const auto& c : fetched) fetched_ids.insert(c.id);

    for (const auto& c : fetched) {
        auto it = store.find(c.id);
        if (it == store.end()) {
            auto added = store.emplace(c.id, c).first;
            if (read_marks_.erase(c.id) > 0) added->second.notification_read = true;
            continue;
        }
        Consultation& kept = it->second;
        kept.received_at = c.received_at;
        kept.department = c.department;
        kept.patient_ref = c.patient_ref;
        kept.priority = c.priority;
        kept.status = c.status;
        kept.requesting_dept = c.requesting_dept;
        kept.requesting_branch = c.requesting_branch;
        kept.patient_age = c.patient_age;
        kept.triage = c.triage;
        if (!c.istem_sebebi.empty()) kept.istem_sebebi = c.istem_sebebi;
    }
    std::erase_if(store, [&](const auto& entry) {
        const bool gone = entry.second.status == ConsultationStatus::pending && !fetched_ids.contains(entry.first);
        if (gone && entry.second.notification_read) read_marks_.insert(entry.first);
        return gone;
    });
}

std::vector<ConsultationView> ConsultationService::list_consultations() {
    auto store = lock_consultations();
    std::vector<ConsultationView> out;
    out.reserve(store->size());
    for (const auto& [id, c] : *store) out.push_back({c, age_minutes(c.received_at, utc_now())});
    return out;
}

std::vector<ConsultationView> ConsultationService::list_consultations(UtcTime now) {
    auto store = lock_consultations();
    std::vector<ConsultationView> out;
    out.reserve(store->size());
    for (const auto& [id, c] : *store) out.push_back({c, age_minutes(c.received_at, now)});
    return out;
}

bool ConsultationService::set_consultation_read(const std::string& id, bool read) {
    auto store = lock_consultations();
    auto it = store->find(id);
    if (it == store->end()) return false;
    it->second.notification_read = read;
    return true;
}

void ConsultationService::clear_consultations() {
    auto store = lock_consultations();
    for (const auto& [id, c] : *store) {
        if (c.notification_read) read_marks_.insert(id);
    }
    store->clear();
}

void ConsultationService::hand_over_consultations(const std::optional<std::string>& leaving,
                                                  const std::optional<std::string>& coming) {
    auto store = lock_consultations();
    for (const auto& [id, c] : *store) {
        if (c.notification_read) read_marks_.insert(id);
    }
    store->clear();
    if (leaving) kept_read_marks_[*leaving] = std::move(read_marks_);
    read_marks_.clear();
    if (!coming) return;
    if (auto kept = kept_read_marks_.find(*coming); kept != kept_read_marks_.end()) {
        read_marks_ = std::move(kept->second);
        kept_read_marks_.erase(kept);
    }
}

std::size_t ConsultationService::count_pending_consultations() {
    auto store = lock_consultations();
    return static_cast<std::size_t>(std::count_if(store->begin(), store->end(), [](const auto& entry) {
        return entry.second.status == ConsultationStatus::pending;
    }));
}

bool ConsultationService::polling_idle() {
    {
        auto poll = lock_active_poll();
        if (poll->has_value()) return false;
    }
    return !night_duty.load();
}

bool ConsultationService::emit_consultations_updated(const std::vector<ConsultationView>& views) {
    auto emitter = events();
    if (!emitter) return false;
    return emitter->emit("consultation:updated", views_json(views));
}

void ConsultationService::set_events(std::shared_ptr<EventEmitter> events) {
    std::lock_guard lock(hooks_mutex_);
    events_ = std::move(events);
}

std::shared_ptr<EventEmitter> ConsultationService::events() const {
    std::lock_guard lock(hooks_mutex_);
    return events_;
}

void ConsultationService::set_watchdog_hooks(WatchdogHooks hooks) {
    std::lock_guard lock(hooks_mutex_);
    watchdog_ = std::move(hooks);
}

WatchdogHooks ConsultationService::watchdog_hooks() const {
    std::lock_guard lock(hooks_mutex_);
    return watchdog_;
}

void ConsultationService::set_poll_timing(std::chrono::milliseconds second, PollRandom random) {
    std::lock_guard lock(hooks_mutex_);
    poll_second_ = second;
    if (random) poll_random_ = std::move(random);
}

std::chrono::milliseconds ConsultationService::poll_second() const {
    std::lock_guard lock(hooks_mutex_);
    return poll_second_;
}

PollRandom ConsultationService::poll_random() const {
    std::lock_guard lock(hooks_mutex_);
    return poll_random_;
}

void ConsultationService::set_keep_awake_requester(KeepAwakeRequester requester) {
    std::lock_guard lock(hooks_mutex_);
    keep_awake_requester_ = std::move(requester);
}

KeepAwakeRequester ConsultationService::keep_awake_requester() const {
    std::lock_guard lock(hooks_mutex_);
    return keep_awake_requester_;
}

}  // namespace helvo::services::consultation
