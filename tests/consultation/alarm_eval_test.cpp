// The alarm evaluation on a fixed clock and time zone: which rules fire for which requests, schedules, the
// triggeredAt rules, snoozes running out, and the state commands' frame on a real consultation store.

#include "services/alarm/alarm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "common/json.h"
#include "services/consultation/consultation.h"

namespace helvo {
namespace {

namespace alarm = services::alarm;
namespace consultation = services::consultation;

UtcTime at(const char* text) {
    auto t = parse_rfc3339(text);
    EXPECT_TRUE(t.has_value()) << text;
    return t.value_or(UtcTime{});
}

UtcTime plus_seconds(UtcTime t, std::int64_t s) { return UtcTime{t.unix_seconds + s, t.nanos}; }

const UtcTime noon = at("2025-03-01T12:00:00Z");

consultation::Consultation request(
    const std::string& id, std::int64_t seconds_ago, std::string department = "Kardiyoloji",
    consultation::ConsultationPriority priority = consultation::ConsultationPriority::normal) {
    consultation::Consultation c;
    c.id = id;
    c.received_at = plus_seconds(noon, -seconds_ago);
    c.department = std::move(department);
    c.priority = priority;
    return c;
}

alarm::Condition cond(alarm::ConditionKind kind, alarm::ConditionOp op, double minutes = 0,
                      std::vector<std::string> texts = {}) {
    return alarm::Condition{.kind = kind,
                            .op = op,
                            .minutes = minutes,
                            .count = static_cast<std::uint32_t>(minutes),
                            .texts = std::move(texts)};
}

alarm::Rule rule(const std::string& id, std::vector<alarm::Condition> conditions) {
    return alarm::Rule{.id = id, .name = "kural " + id, .conditions = std::move(conditions)};
}

std::vector<std::string> fired(const alarm::AlarmState& state) {
    std::vector<std::string> out;
    for (const auto& a : state.active) {
        // Ids sorted: the store's own order is not fixed.
        auto ids = a.consultation_ids;
        std::sort(ids.begin(), ids.end());
        out.push_back(a.rule_id + ":");
        for (const auto& id : ids) out.back() += id + ",";
    }
    return out;
}

// Sets the process's time zone for the scope (localtime reads TZ).
class ScopedTz {
public:
    explicit ScopedTz(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTz() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(AlarmConditions, EachKindAgainstOneRequest) {
    using K = alarm::ConditionKind;
    using O = alarm::ConditionOp;
    struct Case {
        const char* what;
        alarm::Condition condition;
        consultation::Consultation c;
        bool holds;
    };
    const auto urgent = consultation::ConsultationPriority::urgent;
    const Case cases[] = {
        {"31 minutes gt 30", cond(K::max_wait, O::gt, 30), request("a", 31 * 60), true},
        {"10 minutes gt 30", cond(K::max_wait, O::gt, 30), request("a", 10 * 60), false},
        {"30:59 is 30 whole minutes", cond(K::max_wait, O::gte, 30), request("a", 30 * 60 + 59), true},
        {"30:59 is not above 30", cond(K::max_wait, O::gt, 30), request("a", 30 * 60 + 59), false},
        {"eq within epsilon", cond(K::max_wait, O::eq, 5), request("a", 5 * 60 + 30), true},
        {"in never holds for a number", cond(K::max_wait, O::in, 5), request("a", 5 * 60), false},
        {"future request waited -1", cond(K::max_wait, O::lt, 0), request("a", -89), true},
        {"department trimmed and lowered", cond(K::department, O::in, 0, {"  KARDIYOLOJI"}), request("a", 0), true},
        {"request's department not trimmed", cond(K::department, O::in, 0, {"Kardiyoloji"}),
         request("a", 0, " Kardiyoloji"), false},
        {"dotted capital I keeps its dot", cond(K::department, O::in, 0, {"kardiyoloji"}),
         request("a", 0, "KARDİYOLOJİ"), false},
        {"dotted capital I on both sides", cond(K::department, O::eq, 0, {"KARDİYOLOJİ"}),
         request("a", 0, "kardİyolojİ"), true},
        {"eq takes the first text only", cond(K::department, O::eq, 0, {"acil", "kardiyoloji"}), request("a", 0),
         false},
        {"eq on an empty list", cond(K::department, O::eq), request("a", 0), false},
        {"neq on an empty list", cond(K::department, O::neq), request("a", 0), true},
        {"notIn on an empty list", cond(K::department, O::not_in), request("a", 0), true},
        {"notIn with the department", cond(K::department, O::not_in, 0, {"Acil", "KARDIYOLOJI"}), request("a", 0),
         false},
        {"gt never holds for texts", cond(K::department, O::gt, 0, {"a"}), request("a", 0), false},
        {"priority by name, lowered", cond(K::priority, O::eq, 0, {"Urgent"}), request("a", 0, "x", urgent), true},
        {"priority not trimmed", cond(K::priority, O::in, 0, {" urgent"}), request("a", 0, "x", urgent), false},
        {"priority neq never holds", cond(K::priority, O::neq, 0, {"normal"}), request("a", 0, "x", urgent), false},
        {"accumulation not looked at per request", cond(K::accumulation, O::gt, 100), request("a", 0), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alarm::consultation_matches_rule(rule("r", {c.condition}), noon, c.c), c.holds) << c.what;
    }
    EXPECT_EQ(alarm::waited_minutes(plus_seconds(noon, -89), noon), 1);
    EXPECT_EQ(alarm::waited_minutes(plus_seconds(noon, -59), noon), 0);
    EXPECT_EQ(alarm::waited_minutes(plus_seconds(noon, 89), noon), -1);
    EXPECT_EQ(alarm::waited_minutes(UtcTime{0, 999'999'999}, UtcTime{60, 0}), 0);
}

TEST(AlarmPass, WhichRulesFireAndForWhichRequests) {
    using K = alarm::ConditionKind;
    using O = alarm::ConditionOp;
    const std::vector<consultation::Consultation> three = {request("a", 31 * 60), request("b", 10 * 60),
                                                           request("c", 45 * 60)};
    alarm::Rule disabled = rule("off", {cond(K::max_wait, O::gte, 0)});
    disabled.enabled = false;
    const std::vector<alarm::Rule> rules = {
        rule("long", {cond(K::max_wait, O::gt, 30)}),
        rule("many", {cond(K::accumulation, O::gte, 3)}),
        rule("too-many", {cond(K::accumulation, O::gte, 4)}),
        rule("long-and-many", {cond(K::max_wait, O::gt, 30), cond(K::accumulation, O::gte, 2)}),
        rule("long-and-three", {cond(K::max_wait, O::gt, 30), cond(K::accumulation, O::gte, 3)}),
        rule("none", {}),
        rule("wrong-op", {cond(K::accumulation, O::in, 3)}),
        disabled,
    };
    EXPECT_EQ(fired(alarm::compute_alarm_state(three, rules, {}, noon)),
              (std::vector<std::string>{"long:a,c,", "many:a,b,c,", "long-and-many:a,c,"}));
    EXPECT_EQ(fired(alarm::compute_alarm_state({three[0], three[1]}, rules, {}, noon)),
              (std::vector<std::string>{"long:a,"}))
        << "one long wait is not two, two requests are not three";
    EXPECT_TRUE(alarm::compute_alarm_state({}, rules, {}, noon).active.empty());
}

TEST(AlarmPass, SchedulesInLocalTimeWithDaylightSaving) {
    const std::pair<const char*, std::optional<int>> times[] = {
        {"8:5", 485},
        {"08:30:59", 510},
        {"+8:-0", 480},
        {"23:59", 1439},
        {"24:00", std::nullopt},
        {" 8:30", std::nullopt},
        {"8", std::nullopt},
        {"8:", std::nullopt},
        {"abc", std::nullopt},
        {"--8:00", std::nullopt},
        {"8:60", std::nullopt},
    };
    for (const auto& [text, minutes] : times) EXPECT_EQ(alarm::parse_hh_mm(text), minutes) << text;

    const alarm::Schedule night{alarm::ScheduleKind::time_range, "22:00", "06:00"};
    struct Case {
        alarm::Schedule schedule;
        int m;
        bool active;
    };
    const Case cases[] = {
        {night, 23 * 60 + 15, true},
        {night, 5 * 60 + 59, true},
        {night, 6 * 60, false},
        {{alarm::ScheduleKind::time_range, "08:00", "17:00"}, 17 * 60, false},
        {{alarm::ScheduleKind::time_range, "08:00", "08:00"}, 3, true},
        {{alarm::ScheduleKind::time_range, "25:00", "06:00"}, 12 * 60, true},
        {{alarm::ScheduleKind::after, "12:00", ""}, 11 * 60 + 59, false},
        {{alarm::ScheduleKind::after, "abc", ""}, 0, true},
        {{alarm::ScheduleKind::before, "", "12:00"}, 12 * 60, false},
        {{alarm::ScheduleKind::before, "", "x"}, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alarm::schedule_active_at(c.schedule, c.m), c.active)
            << c.schedule.start << "-" << c.schedule.end << " " << c.m;
    }

    ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_TRUE(alarm::schedule_active_now(night, at("2025-07-01T21:15:00Z"))) << "23:15 summer time";
    EXPECT_TRUE(alarm::schedule_active_now(night, at("2025-01-15T22:15:00Z"))) << "23:15 winter time";
    EXPECT_FALSE(alarm::schedule_active_now(night, at("2025-07-01T04:00:00Z"))) << "06:00 summer time";
    EXPECT_TRUE(alarm::schedule_active_now(night, at("2025-01-15T04:59:59Z"))) << "05:59 winter time";
    alarm::Rule at_night = rule("gece", {cond(alarm::ConditionKind::max_wait, alarm::ConditionOp::gte, 0)});
    at_night.schedule = night;
    EXPECT_TRUE(alarm::compute_alarm_state({request("a", 0)}, {at_night}, {}, noon).active.empty()) << "13:00 local";
}

TEST(AlarmPass, TriggeredAtIsKeptOrRenewedAndSnoozesRunOut) {
    const alarm::Rule quiet = [] {
        alarm::Rule r = rule("r", {cond(alarm::ConditionKind::max_wait, alarm::ConditionOp::gte, 0)});
        r.show_overlay = false;
        return r;
    }();
    alarm::Rule overlay = quiet;
    overlay.show_overlay = true;
    const auto later = plus_seconds(noon, 2);
    const alarm::AlarmState first = alarm::compute_alarm_state({request("a", 0)}, {quiet}, {}, noon);
    ASSERT_EQ(first.active.size(), 1u);
    EXPECT_EQ(first.active[0].triggered_at, noon);

    const std::vector<consultation::Consultation> both = {request("a", 0), request("b", 0)};
    EXPECT_EQ(alarm::compute_alarm_state(both, {quiet}, first, later).active[0].triggered_at, later) << "b joined";
    EXPECT_EQ(alarm::compute_alarm_state(both, {overlay}, first, later).active[0].triggered_at, noon)
        << "overlay keeps it";
    const alarm::AlarmState joined = alarm::compute_alarm_state(both, {quiet}, first, later);
    EXPECT_EQ(
        alarm::compute_alarm_state({request("b", 0)}, {quiet}, joined, plus_seconds(later, 2)).active[0].triggered_at,
        later)
        << "a leaving adds nothing new";
    EXPECT_EQ(alarm::compute_alarm_state({request("a", 0)}, {quiet}, first, later), first) << "same pass, no change";

    // A snooze still running keeps the rule quiet; one that ends exactly now is dropped and the rule fires anew.
    alarm::AlarmState snoozed;
    snoozed.snoozed.push_back({"r", "kural r", noon, {"a"}, later});
    const alarm::AlarmState during =
        alarm::compute_alarm_state({request("a", 0)}, {quiet}, snoozed, plus_seconds(later, -1));
    EXPECT_TRUE(during.active.empty());
    EXPECT_EQ(during.snoozed, snoozed.snoozed);
    const alarm::AlarmState over = alarm::compute_alarm_state({request("a", 0)}, {quiet}, snoozed, later);
    EXPECT_TRUE(over.snoozed.empty());
    ASSERT_EQ(over.active.size(), 1u);
    EXPECT_EQ(over.active[0].triggered_at, later);
}

TEST(AlarmStateJson, CompactWithFieldOrderAndStampsAsTheyNeed) {
    EXPECT_EQ(alarm::alarm_state_json({}).dump(), R"({"active":[],"snoozed":[]})");
    alarm::AlarmState state;
    state.active.push_back({"r", "Uzun", at("2025-03-01T07:45:12.345678900Z"), {"a", "b"}});
    state.snoozed.push_back({"s", "Kısa", at("2025-03-01T07:45:12Z"), {}, at("2025-03-01T08:00:00.5Z")});
    EXPECT_EQ(
        alarm::alarm_state_json(state).dump(),
        R"({"active":[{"ruleId":"r","ruleName":"Uzun","triggeredAt":"2025-03-01T07:45:12.345678900Z",)"
        R"("consultationIds":["a","b"]}],"snoozed":[{"ruleId":"s","ruleName":"Kısa",)"
        R"("triggeredAt":"2025-03-01T07:45:12Z","consultationIds":[],"snoozeUntil":"2025-03-01T08:00:00.500Z"}]})");
    // Snoozes are held within the stamps the text can show.
    EXPECT_EQ(alarm::snooze_end(noon, std::numeric_limits<std::int64_t>::max()), at("9999-12-31T23:59:59.999999999Z"));
    EXPECT_EQ(alarm::snooze_end(noon, 9999LL * 60 * 24 * 365 * 10), at("9999-12-31T23:59:59.999999999Z"));
    EXPECT_EQ(alarm::snooze_end(noon, std::numeric_limits<std::int64_t>::min()), at("0000-01-01T00:00:00Z"));
    EXPECT_EQ(alarm::snooze_end(noon, -10), plus_seconds(noon, -600));
}

// The commands' frame on a store with two requests and a rule that fires for both.
class AlarmCommandsOnAStore : public ::testing::Test {
protected:
    AlarmCommandsOnAStore() {
        store_->merge_consultations({request("a", 40 * 60), request("b", 35 * 60)});
        alarm_.set_clock([this] { return now_; });
    }
    bool read(const std::string& id) {
        auto records = store_->lock_consultations();
        return records->at(id).notification_read;
    }
    std::shared_ptr<consultation::ConsultationService> store_ = std::make_shared<consultation::ConsultationService>();
    alarm::AlarmService alarm_{store_,
                               {rule("r", {cond(alarm::ConditionKind::max_wait, alarm::ConditionOp::gt, 30)}),
                                rule("s", {cond(alarm::ConditionKind::accumulation, alarm::ConditionOp::gte, 1)})}};
    UtcTime now_ = noon;
};

TEST_F(AlarmCommandsOnAStore, DismissMarksReadAndTheRuleStaysQuiet) {
    ASSERT_TRUE(alarm::evaluate_alarms(alarm_));
    EXPECT_FALSE(alarm::evaluate_alarms(alarm_)) << "a second pass finds the same";
    ASSERT_EQ(alarm_.state().active.size(), 2u);
    const alarm::AlarmState after = alarm::alarm_dismiss(alarm_, "r");
    EXPECT_TRUE(after.active.empty()) << "both requests are read, so s has nothing left either";
    EXPECT_TRUE(read("a"));
    EXPECT_TRUE(read("b"));
    EXPECT_FALSE(alarm::evaluate_alarms(alarm_));

    store_->merge_consultations({request("a", 40 * 60), request("b", 35 * 60), request("c", 50 * 60)});
    EXPECT_EQ(fired(alarm::alarm_dismiss(alarm_, "nobody")), (std::vector<std::string>{"r:c,", "s:c,"}));
    EXPECT_TRUE(alarm::alarm_dismiss_all(alarm_).active.empty());
    EXPECT_TRUE(read("c"));
}

TEST_F(AlarmCommandsOnAStore, SnoozeCancelAndSnoozesThatAreAlreadyOver) {
    ASSERT_TRUE(alarm::evaluate_alarms(alarm_));
    now_ = plus_seconds(noon, 4);
    alarm::AlarmState snoozed = alarm::alarm_snooze(alarm_, "r", 10);
    EXPECT_EQ(fired(snoozed), (std::vector<std::string>{"s:a,b,"}));
    ASSERT_EQ(snoozed.snoozed.size(), 1u);
    EXPECT_EQ(snoozed.snoozed[0].snooze_until, plus_seconds(now_, 600));
    EXPECT_EQ(snoozed.snoozed[0].triggered_at, noon);
    EXPECT_FALSE(read("a")) << "a snooze marks nothing read";

    // Snoozing a rule that is not active takes its snooze away and adds none.
    EXPECT_TRUE(alarm::alarm_snooze(alarm_, "r", 10).snoozed.empty());
    EXPECT_EQ(alarm_.state().active.size(), 2u) << "r fired again at once";
    EXPECT_EQ(alarm_.state().active[0].triggered_at, now_);

    // Zero minutes: the snooze is over before the command answers; r is back with a fresh time.
    now_ = plus_seconds(noon, 8);
    const alarm::AlarmState zero = alarm::alarm_snooze(alarm_, "r", 0);
    EXPECT_TRUE(zero.snoozed.empty());
    ASSERT_EQ(zero.active.size(), 2u);
    EXPECT_EQ(zero.active[0].rule_id, "r");
    EXPECT_EQ(zero.active[0].triggered_at, now_);

    // Cancelling a snooze brings the alarm back with the time of that pass.
    ASSERT_EQ(alarm::alarm_snooze(alarm_, "r", 9999).snoozed.size(), 1u);
    now_ = plus_seconds(noon, 12);
    const alarm::AlarmState cancelled = alarm::alarm_cancel_snooze(alarm_, "r");
    EXPECT_TRUE(cancelled.snoozed.empty());
    EXPECT_EQ(cancelled.active[0].triggered_at, now_);
    EXPECT_EQ(alarm::alarm_cancel_snooze(alarm_, "r"), cancelled) << "nothing to cancel: the state as it was";
}

}  // namespace
}  // namespace helvo
