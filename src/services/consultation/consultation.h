#pragma once
// The consultation monitor's shared object: the consultation requests fetched from the HBYS (kept in memory only),
// the poll that is on, the held keep-awake request, the silent re-login's state, and the counters the poller and
// the engine bridge read.
//
// Records come from the engine's "consultation.fetch" reply, are read by parse_consultation_list, merged into the
// store (read marks survive) and listed for the page as views (the record plus its age in minutes).
//
// Threading: the records, the poll settings, the keep-awake request and the re-login state each sit behind their
// own short blocking lock; no two of them are held at once. merge_fetched_for asks whether its user is still served
// and announces the list under the records' lock: the question takes only the served user's own lock, which is
// never held across another. The counters and the night-duty flag are atomics read
// without a lock.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/rfc3339.h"

namespace helvo {
class EventEmitter;
}
namespace helvo::platform {
class KeepAwakeRequest;
}

namespace helvo::services::consultation {

inline constexpr std::string_view consultation_log_target = "helvo_lib::services::consultation";

enum class ConsultationPriority { normal, urgent };
enum class ConsultationStatus { pending, accepted, cancelled };

struct Consultation {
    std::string id;
    UtcTime received_at;
    std::string department;
    std::string patient_ref;
    ConsultationPriority priority = ConsultationPriority::normal;
    ConsultationStatus status = ConsultationStatus::pending;
    std::string requesting_dept;
    std::string requesting_branch;
    std::uint32_t patient_age = 0;
    std::string triage;
    std::string istem_sebebi;
    bool alarm_triggered = false;
    bool notification_read = false;

    bool operator==(const Consultation&) const = default;
};

// A record as the page receives it: the record and the whole minutes since it was made.
struct ConsultationView {
    Consultation record;
    std::uint64_t age_minutes = 0;
};

using ConsultationMap = std::unordered_map<std::string, Consultation>;

// Reads the engine's list (objects or positional arrays). The first element that does not read fails the whole
// list with its text.
std::expected<std::vector<Consultation>, std::string> parse_consultation_list(const nlohmann::json& value);

// The shape of a reply for error texts and log lines: "[2; ilk={a,b}]", "[0]", "{consultations}", "<null>"...
std::string describe_poll_reply(const nlohmann::json& value);

std::size_t count_pending(const std::vector<Consultation>& list);

// Whole minutes from `received` to `now`, 0 when `received` lies in the future.
std::uint64_t age_minutes(UtcTime received, UtcTime now);

// "2024-05-01T05:30:00.500Z": fraction only when not zero, with 3, 6 or 9 digits.
std::string format_received_at(UtcTime t);

// One view as the page receives it (members in record order, ageMinutes last), and a list of them.
nlohmann::ordered_json view_json(const ConsultationView& view);
nlohmann::ordered_json views_json(const std::vector<ConsultationView>& views);

// The poll that is on.
struct PollConfig {
    std::string account_id;
    std::string base_url;  // the configured address, untrimmed
    std::uint64_t interval_secs = 60;
    std::uint32_t birim_id = 0;
};

// A value behind one of the store's locks, held while this object lives.
template <class T>
class Locked {
public:
    Locked(std::mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
};

// The silent re-login's shared state (see watchdog.h): one attempt at a time, failures counted since the last
// good poll, a waiting time after each failure, and a latch once the HBYS refused the account.
// Each attempt is its user's: a change of user moves `attempt_id` on, so that whatever the leaving user's attempt
// still brings is nobody's.
struct WatchdogState {
    std::optional<std::chrono::steady_clock::time_point> cooldown_until;  // no attempt starts before it
    std::uint32_t attempts = 0;                                           // ordinary failures in a row
    std::uint32_t doctors_unavailable_count = 0;                          // "no doctor available" answers in a row
    bool in_progress = false;
    bool credential_error_latched = false;
    std::uint64_t attempt_id = 0;  // the attempt under way, or the last one
    std::string attempt_account;   // the session it logs in
    bool attach_sent = false;      // its "session.attach" went out
    // The session a re-login opened, and for whom: closed when that user leaves.
    std::optional<std::pair<std::string, std::string>> opened_for;  // user id, account id
};

// What the session watchdog plugs in: clearing its state after a good poll, the silent re-login after the engine
// reported a lost HBYS session, and handing over at a change of user. Any may be left empty.
struct WatchdogHooks {
    std::function<void()> clear;
    std::function<void(const std::string& account_id, const std::string& base_url, const std::string& reason)> reauth;
    std::function<void()> hand_over;
};

// A whole number drawn evenly from lo..hi, both included (the poller's jitter).
using PollRandom = std::function<std::int64_t(std::int64_t lo, std::int64_t hi)>;
// Makes one keep-awake request of the system; the error is the system's text.
using KeepAwakeRequester =
    std::function<std::expected<std::unique_ptr<platform::KeepAwakeRequest>, std::string>(std::string_view reason)>;

class ConsultationService {
public:
    ConsultationService();
    // Gives back a held keep-awake request.
    ~ConsultationService();
    ConsultationService(const ConsultationService&) = delete;
    ConsultationService& operator=(const ConsultationService&) = delete;

    Locked<ConsultationMap> lock_consultations() { return {consultations_mutex_, consultations_}; }
    Locked<std::optional<PollConfig>> lock_active_poll() { return {poll_mutex_, active_poll_}; }
    Locked<std::unique_ptr<platform::KeepAwakeRequest>> lock_keep_awake_guard() {
        return {guard_mutex_, keep_awake_guard_};
    }
    // Held only for the re-login's gate and for settling its outcome, never across a wait.
    Locked<WatchdogState> lock_watchdog() { return {watchdog_mutex_, watchdog_state_}; }

    // Takes a fetched list over: known ids are updated (read marks and alarm flags kept, an empty reason leaves the
    // stored one), new ids are inserted (read when the served user had read them before they were last forgotten),
    // pending records missing from the list are removed.
    void merge_consultations(const std::vector<Consultation>& fetched);
    // The same for a list fetched for a user, while `still_theirs` says that user is served, announcing the store's
    // list afterwards ("consultation:updated"): the check, the merge and the announcement hold the store's lock, so
    // a change of user (which empties the store under it) comes wholly before or after. False, with nothing taken
    // or told, once that user is gone: what was fetched for them is nobody's.
    bool merge_fetched_for(const std::vector<Consultation>& fetched, const std::function<bool()>& still_theirs);
    std::vector<ConsultationView> list_consultations();
    std::vector<ConsultationView> list_consultations(UtcTime now);
    bool set_consultation_read(const std::string& id, bool read);
    // Empties the store. Which records were read stays known, so that a record fetched again comes back read: a
    // request whose alarm its clinician acknowledged does not ring again.
    void clear_consultations();
    // A change of user: the store is emptied, the leaving user's read marks are kept for their return (for the
    // program's run), and the coming user's from their last time here are known again.
    void hand_over_consultations(const std::optional<std::string>& leaving, const std::optional<std::string>& coming);
    std::size_t count_pending_consultations();

    // True when no poll is on and night duty is off: only then may the engine be restarted.
    bool polling_idle();

    // Sends "consultation:updated" with `views`; false when it could not be delivered.
    bool emit_consultations_updated(const std::vector<ConsultationView>& views);

    // The page's event path (set once at start-up; events before that are dropped).
    void set_events(std::shared_ptr<EventEmitter> events);
    std::shared_ptr<EventEmitter> events() const;

    void set_watchdog_hooks(WatchdogHooks hooks);
    WatchdogHooks watchdog_hooks() const;

    // How long one second of the poller's waits lasts (tests shorten it) and where its jitter comes from.
    void set_poll_timing(std::chrono::milliseconds second, PollRandom random);
    std::chrono::milliseconds poll_second() const;
    PollRandom poll_random() const;

    // Who makes keep-awake requests (the system by default).
    void set_keep_awake_requester(KeepAwakeRequester requester);
    KeepAwakeRequester keep_awake_requester() const;

    std::atomic<std::uint64_t> poll_generation{0};
    std::atomic<std::uint64_t> running_automations{0};
    std::atomic<bool> night_duty{false};
    // The last keep-awake request was refused and the page was told so (changed only under the guard's lock).
    std::atomic<bool> keep_awake_failed{false};

private:
    void merge_locked(ConsultationMap& store, const std::vector<Consultation>& fetched);

    std::mutex consultations_mutex_;
    ConsultationMap consultations_;
    // Under consultations_mutex_: the ids the served user marked read that the store does not hold now, and those of
    // each user who left.
    std::set<std::string> read_marks_;
    std::map<std::string, std::set<std::string>> kept_read_marks_;
    std::mutex poll_mutex_;
    std::optional<PollConfig> active_poll_;
    std::mutex guard_mutex_;
    std::unique_ptr<platform::KeepAwakeRequest> keep_awake_guard_;
    std::mutex watchdog_mutex_;
    WatchdogState watchdog_state_;

    mutable std::mutex hooks_mutex_;
    std::shared_ptr<EventEmitter> events_;
    WatchdogHooks watchdog_;
    std::chrono::milliseconds poll_second_{1000};
    PollRandom poll_random_;
    KeepAwakeRequester keep_awake_requester_;
};

}  // namespace helvo::services::consultation
