// The consultation reader, the views the page receives and the store's merge rules.

#include "services/consultation/consultation.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "services/consultation/fetch.h"
#include "services/consultation/poller.h"
#include <limits>

namespace helvo {
namespace {

using json = nlohmann::json;
namespace consultation = services::consultation;

json record(const std::string& id, const std::string& status = "pending") {
    return json{{"id", id},
                {"receivedAt", "2024-05-01T08:30:00+03:00"},
                {"department", "Kardiyoloji"},
                {"patientRef", "P-" + id},
                {"priority", "normal"},
                {"status", status},
                {"requestingDept", "Acil"},
                {"requestingBranch", "Dahiliye"},
                {"patientAge", 45},
                {"triage", "Yeşil"},
                {"istemSebebi", "Çarpıntı"}};
}

consultation::Consultation read_one(const json& element) {
    auto list = consultation::parse_consultation_list(json::array({element}));
    EXPECT_TRUE(list.has_value()) << list.error();
    return list ? list->front() : consultation::Consultation{};
}

std::string read_error(const json& value) {
    auto list = consultation::parse_consultation_list(value);
    EXPECT_FALSE(list.has_value());
    return list ? std::string() : list.error();
}

json with(json base, const std::string& key, json value) {
    base[key] = std::move(value);
    return base;
}

json without(json base, const std::string& key) {
    base.erase(key);
    return base;
}

json positional(std::size_t n) {
    json full = json::array({"K1", "2024-05-01T05:30:00Z", "Kardiyoloji", "P-1", "urgent", "accepted", "Acil",
                             "Dahiliye", 70, "Kırmızı", "sebep", true, true});
    json out = json::array();
    for (std::size_t i = 0; i < n && i < full.size(); ++i) out.push_back(full[i]);
    while (out.size() < n) out.push_back(false);
    return out;
}

TEST(ConsultationReader, RefusesWhatIsNotAListOfRecordsWithTheReadersTexts) {
    struct Case {
        const char* what;
        json value;
        std::string error;
    };
    const Case cases[] = {
        {"object instead of list", json{{"items", json::array()}}, "invalid type: map, expected a sequence"},
        {"null", nullptr, "invalid type: null, expected a sequence"},
        {"text", "x", "invalid type: string \"x\", expected a sequence"},
        {"element a number", json::array({5}), "invalid type: integer `5`, expected struct Consultation"},
        {"missing status", json::array({without(record("K1"), "status")}), "missing field `status`"},
        {"age with a fraction", json::array({with(record("K1"), "patientAge", 45.0)}),
         "invalid type: floating point `45.0`, expected u32"},
        {"negative age", json::array({with(record("K1"), "patientAge", -1)}),
         "invalid value: integer `-1`, expected u32"},
        {"age as text", json::array({with(record("K1"), "patientAge", "45")}),
         "invalid type: string \"45\", expected u32"},
        {"upper-case priority", json::array({with(record("K1"), "priority", "URGENT")}),
         "unknown variant `URGENT`, expected `normal` or `urgent`"},
        {"unknown status", json::array({with(record("K1"), "status", "done")}),
         "unknown variant `done`, expected one of `pending`, `accepted`, `cancelled`"},
        {"priority map with two keys",
         json::array({with(record("K1"), "priority", {{"urgent", nullptr}, {"normal", nullptr}})}),
         "invalid value: map, expected map with a single key"},
        {"priority as number", json::array({with(record("K1"), "priority", 1)}),
         "invalid type: integer `1`, expected string or map"},
        {"time without offset", json::array({with(record("K1"), "receivedAt", "2024-05-01T08:30:00")}),
         "premature end of input"},
        {"read mark as text", json::array({with(record("K1"), "notificationRead", "true")}),
         "invalid type: string \"true\", expected a boolean"},
        {"ten positional items", json::array({positional(10)}),
         "invalid length 10, expected struct Consultation with 13 elements"},
        {"fourteen positional items", json::array({positional(14)}),
         "invalid length 14, expected fewer elements in array"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error(c.value), c.error) << c.what;
}

TEST(ConsultationReader, AcceptsTheObjectAndPositionalForms) {
    // Unknown keys are ignored, local flags default to false, a variant may come as a single-key map.
    auto k1 = read_one(with(with(record("K1"), "ageMinutes", 99), "priority", {{"urgent", nullptr}}));
    EXPECT_EQ(k1.priority, consultation::ConsultationPriority::urgent);
    EXPECT_FALSE(k1.alarm_triggered);
    EXPECT_FALSE(k1.notification_read);
    EXPECT_EQ(consultation::format_received_at(k1.received_at), "2024-05-01T05:30:00Z");

    for (std::size_t n : {11u, 12u, 13u}) {
        auto c = read_one(positional(n));
        EXPECT_EQ(c.id, "K1") << n;
        EXPECT_EQ(c.status, consultation::ConsultationStatus::accepted) << n;
        EXPECT_EQ(c.patient_age, 70u) << n;
        EXPECT_EQ(c.alarm_triggered, n >= 12) << n;
        EXPECT_EQ(c.notification_read, n >= 13) << n;
    }
}

TEST(ConsultationViews, WriteMembersInOrderWithTheTimeInUtc) {
    auto c = read_one(with(record("K1"), "receivedAt", "2024-05-01 08:30:00.5+03:00"));
    auto view = consultation::view_json({c, 7});
    std::vector<std::string> keys;
    for (const auto& item : view.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "receivedAt", "department", "patientRef", "priority", "status",
                                              "requestingDept", "requestingBranch", "patientAge", "triage",
                                              "istemSebebi", "alarmTriggered", "notificationRead", "ageMinutes"}));
    EXPECT_EQ(view["receivedAt"], "2024-05-01T05:30:00.500Z");
    EXPECT_EQ(view["ageMinutes"], 7);

    struct Case {
        const char* in;
        const char* out;
    };
    const Case times[] = {
        {"2024-05-01T05:30:00Z", "2024-05-01T05:30:00Z"},
        {"2024-05-01T05:30:00.120000Z", "2024-05-01T05:30:00.120Z"},
        {"2024-05-01T05:30:00.000250Z", "2024-05-01T05:30:00.000250Z"},
        {"2024-05-01T05:30:00.000000007Z", "2024-05-01T05:30:00.000000007Z"},
        {"2024-05-01t05:30:00utc", "2024-05-01T05:30:00Z"},
    };
    for (const auto& t : times) {
        EXPECT_EQ(consultation::format_received_at(read_one(with(record("K1"), "receivedAt", t.in)).received_at), t.out)
            << t.in;
    }
}

TEST(ConsultationViews, AgeIsWholeMinutesAndNeverNegative) {
    const UtcTime received{1'700'000'000, 500'000'000};
    struct Case {
        std::int64_t seconds;
        std::uint32_t nanos;
        std::uint64_t minutes;
    };
    const Case cases[] = {
        {59, 500'000'000, 0},  // 59 s
        {60, 500'000'000, 1},  // 60 s
        {60, 400'000'000, 0},  // 59.9 s
        {3600, 500'000'000, 60},
        {-60, 500'000'000, 0},  // in the future
        {0, 0, 0},              // half a second in the future
    };
    for (const auto& c : cases) {
        const UtcTime now{received.unix_seconds + c.seconds, c.nanos};
        EXPECT_EQ(consultation::age_minutes(received, now), c.minutes) << c.seconds << "s " << c.nanos << "ns";
    }
}

TEST(ConsultationViews, ShapesOfReplies) {
    struct Case {
        json value;
        const char* shape;
    };
    const Case cases[] = {
        {json{{"ok", true}, {"items", json::array()}}, "{items,ok}"},
        {json{{"consultations", json::array()}}, "{consultations}"},
        {json::array(), "[0]"},
        {json::array({json::array({1, 2})}), "[1; ilk=[2; ilk=<number>]]"},
        {json::array({record("a"), record("b")}),
         "[2; ilk={department,id,istemSebebi,patientAge,patientRef,priority,receivedAt,requestingBranch,"
         "requestingDept,status,triage}]"},
        {nullptr, "<null>"},
        {true, "<bool>"},
        {1.5, "<number>"},
        {"x", "<string>"},
    };
    for (const auto& c : cases) EXPECT_EQ(consultation::describe_poll_reply(c.value), c.shape) << c.value.dump();
}

class StoreTest : public ::testing::Test {
protected:
    std::vector<consultation::Consultation> read(const json& list) {
        auto got = consultation::parse_consultation_list(list);
        EXPECT_TRUE(got.has_value()) << got.error();
        return got ? *got : std::vector<consultation::Consultation>{};
    }
    std::optional<consultation::Consultation> stored(const std::string& id) {
        auto store = service.lock_consultations();
        auto it = store->find(id);
        if (it == store->end()) return std::nullopt;
        return it->second;
    }
    consultation::ConsultationService service;
};

TEST_F(StoreTest, MergeKeepsLocalMarksAndReasonsAndRemovesOnlyMissingPending) {
    service.merge_consultations(
        read(json::array({with(record("K1"), "notificationRead", true), record("K2"), record("K3", "accepted")})));
    ASSERT_TRUE(stored("K1")->notification_read);

    // K1 comes back unread, accepted, without a reason; K2 (pending) and K3 (accepted) are missing.
    auto k1 = with(with(with(record("K1"), "notificationRead", false), "status", "accepted"), "istemSebebi", "");
    k1["alarmTriggered"] = true;
    k1["patientAge"] = 46;
    service.merge_consultations(read(json::array({k1})));
    auto after = stored("K1");
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->notification_read);
    EXPECT_FALSE(after->alarm_triggered);
    EXPECT_EQ(after->status, consultation::ConsultationStatus::accepted);
    EXPECT_EQ(after->istem_sebebi, "Çarpıntı");
    EXPECT_EQ(after->patient_age, 46u);
    EXPECT_FALSE(stored("K2"));
    ASSERT_TRUE(stored("K3"));
    EXPECT_EQ(stored("K3")->patient_ref, "P-K3");

    // A non-empty reason replaces the stored one; the same id twice inserts then updates.
    service.merge_consultations(
        read(json::array({with(record("K4"), "istemSebebi", "ilk"),
                          with(with(record("K4"), "istemSebebi", "ikinci"), "patientAge", 9)})));
    EXPECT_EQ(stored("K4")->istem_sebebi, "ikinci");
    EXPECT_EQ(stored("K4")->patient_age, 9u);

    // An empty list removes every pending record and keeps the others.
    service.merge_consultations({});
    auto views = service.list_consultations();
    std::vector<std::string> ids;
    for (const auto& v : views) ids.push_back(v.record.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"K1", "K3"}));
}

TEST_F(StoreTest, ReadMarksCountsAndClear) {
    service.merge_consultations(read(json::array({record("K1"), record("K2"), record("K3", "cancelled")})));
    EXPECT_TRUE(service.set_consultation_read("K1", true));
    EXPECT_FALSE(service.set_consultation_read("k1", true));  // ids are matched exactly
    EXPECT_EQ(service.count_pending_consultations(), 2u);     // a read pending record still counts
    EXPECT_TRUE(service.set_consultation_read("K1", false));
    EXPECT_FALSE(stored("K1")->notification_read);
    service.clear_consultations();
    EXPECT_EQ(service.count_pending_consultations(), 0u);
    EXPECT_TRUE(service.list_consultations().empty());
}

TEST_F(StoreTest, FetchReplyFormsAndNoPartialSuccess) {
    const json list = json::array({record("K1"), record("K2"), record("K3", "accepted")});
    for (const json& reply : {json{{"consultations", list}}, list}) {
        auto read = consultation::read_fetch_reply(reply);
        ASSERT_TRUE(read.has_value()) << reply.dump();
        EXPECT_EQ(consultation::count_pending(*read), 2u);
    }
    auto bad = consultation::read_fetch_reply(
        json{{"consultations", json::array({record("K9"), without(record("K8"), "id")})}});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().reader_error, "missing field `id`");
    EXPECT_EQ(bad.error().shape, "{consultations}");
    auto none = consultation::read_fetch_reply(std::nullopt);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().shape, "<null>");
}

TEST_F(StoreTest, PollingIdleOnlyWithoutPollAndNightDuty) {
    EXPECT_TRUE(service.polling_idle());
    *service.lock_active_poll() = consultation::PollConfig{"a", "http://h", 60, 1};
    EXPECT_FALSE(service.polling_idle());
    service.night_duty = true;
    service.lock_active_poll()->reset();
    EXPECT_FALSE(service.polling_idle());
    service.night_duty = false;
    EXPECT_TRUE(service.polling_idle());
}

TEST(PollTiming, IntervalsAndJitterBounds) {
    EXPECT_EQ(consultation::settle_poll_interval(std::nullopt), 60u);
    for (std::uint64_t n : {0u, 1u, 5u}) EXPECT_EQ(consultation::settle_poll_interval(n), 5u) << n;
    EXPECT_EQ(consultation::settle_poll_interval(6), 6u);

    // The random source answers its lowest or highest value; the range it was asked for is recorded.
    struct Case {
        std::uint64_t interval;
        std::int64_t bound;  // the jitter asked for: -bound..bound
        std::uint64_t low, high;
    };
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    const Case cases[] = {
        {60, 6, 54, 66},
        {10, 1, 9, 11},
        {5, 1, 5, 6},     // 4 s is raised to 5
        {15, 2, 13, 17},  // 1.5 rounds away from zero
        {14, 1, 13, 15},
        {4, 0, 5, 5},                                                               // no jitter below 5
        {max, static_cast<std::int64_t>(max / 10 + 1), max - (max / 10 + 1), max},  // saturates, never wraps
    };
    for (const auto& c : cases) {
        std::int64_t asked_lo = 1, asked_hi = -1;
        auto lowest = [&](std::int64_t lo, std::int64_t hi) {
            asked_lo = lo;
            asked_hi = hi;
            return lo;
        };
        auto highest = [](std::int64_t, std::int64_t hi) { return hi; };
        EXPECT_EQ(consultation::poll_tick(c.interval, lowest), c.low) << c.interval;
        EXPECT_EQ(consultation::poll_tick(c.interval, highest), c.high) << c.interval;
        if (c.bound > 0) {
            EXPECT_EQ(asked_lo, -c.bound) << c.interval;
            EXPECT_EQ(asked_hi, c.bound) << c.interval;
        } else {
            EXPECT_EQ(asked_lo, 1) << "no draw for " << c.interval;
        }
    }
}

}  // namespace
}  // namespace helvo
