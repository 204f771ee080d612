// The page's commands over the user's clinical records, run through the dispatcher against folders written here
// the way the engine writes them: orders, fields and their fallbacks, sealed files, ids and run deletion.

#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <map>
#include <set>
#include <system_error>

#include "services/keys/crypto.h"
#include "services/user_data/storage.h"
#include "store_env.h"

namespace helvo::testing {
namespace {

class UserStoreTest : public StoreEnv {
protected:
    // The current user's folder, or the data root while nobody is signed in.
    fs::path active() const {
        auto user = services::user_data::current_user_id();
        return user ? user_dir(*user) : root();
    }
    void put(const fs::path& relative, const json& value) { write_bytes(active() / relative, value.dump()); }
    void put_text(const fs::path& relative, std::string_view text) { write_bytes(active() / relative, text); }
    void put_sealed(const fs::path& relative, const json& value, const Bytes& key) {
        auto blob = services::keys::encrypt_engine_blob(key, services::keys::bytes_of(value.dump()));
        ASSERT_TRUE(blob.has_value());
        write_bytes(active() / relative, bytes_text(*blob));
    }
};

TEST_F(UserStoreTest, PatientListOrdersByLastVisitAndCountsJsonVisits) {
    sign_in("u1");
    put(".index/patients.json",
        {
            {"p3", {{"ad", "Can"}, {"lastVisit", "2 Mart"}, {"lastVisitTs", "2026-03-02T10:00:00Z"}}},
            {"p1", {{"ad", "Ayşe"}, {"lastVisitTs", "2026-03-02T10:00:00Z"}}},
            {"p5", {{"ad", "Ece"}, {"lastVisitTs", "2026-03-02"}}},  // a prefix of the others: smaller
            {"p4", {{"ad", 5}, {"lastVisit", nullptr}, {"lastVisitTs", "2026-03-05T08:00:00Z"}}},
            {"p2", {{"ad", "Deniz"}, {"lastVisit", "1 Mart"}}},
            {"p0", "bir metin"},
            {"../dis", {{"ad", "Dışarı"}}},
        });
    // Files and folders alike count when their extension is exactly "json".
    put("patients/p1/visits/r1.json", json::object());
    put("patients/p1/visits/r2.JSON", json::object());
    put_text("patients/p1/visits/notlar.txt", "x");
    fs::create_directories(active() / "patients/p1/visits/klasor.json");
    put_text("patients/p1/visits/.json", "x");
    // An index key that is no folder name counts no visits, wherever its path would lead.
    put("dis/visits/r9.json", json::object());

    auto got = call("patient_list");
    ASSERT_TRUE(got.ok) << got.json;
    const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"([
        {"id":"p4","ad":null,"last_visit":null,"last_visit_ts":"2026-03-05T08:00:00Z","visit_count":0},
        {"id":"p1","ad":"Ayşe","last_visit":null,"last_visit_ts":"2026-03-02T10:00:00Z","visit_count":2},
        {"id":"p3","ad":"Can","last_visit":"2 Mart","last_visit_ts":"2026-03-02T10:00:00Z","visit_count":0},
        {"id":"p5","ad":"Ece","last_visit":null,"last_visit_ts":"2026-03-02","visit_count":0},
        {"id":"../dis","ad":"Dışarı","last_visit":null,"last_visit_ts":null,"visit_count":0},
        {"id":"p0","ad":null,"last_visit":null,"last_visit_ts":null,"visit_count":0},
        {"id":"p2","ad":"Deniz","last_visit":"1 Mart","last_visit_ts":null,"visit_count":0}])");
    // Compared as text: the members' order is part of the answer.
    EXPECT_EQ(got.json, expected.dump());
}

TEST_F(UserStoreTest, AnIndexThatDoesNotReadListsNoPatientsAndReadsAsEmpty) {
    const Bytes other = provision("baska");
    sign_in("u1");
    struct Case {
        std::string what;
        std::optional<std::string> bytes;  // nothing: no file
        json index_read;                   // what index_read answers
    };
    const std::string array = R"(["p1"])";
    auto sealed = services::keys::encrypt_engine_blob(other, services::keys::bytes_of(R"({"p1":{}})"));
    ASSERT_TRUE(sealed.has_value());
    const std::vector<Case> cases = {
        {"no file", std::nullopt, json::object()},
        {"empty file", "", json::object()},
        {"an array", array, json::array({"p1"})},
        {"trailing text", R"({"p1":{}} x)", json::object()},
        {"not UTF-8", "{\"p\xff\":{}}", json::object()},
        {"byte-order mark", "\xEF\xBB\xBF{\"p1\":{}}", json::object()},
        {"sealed under another user's key", bytes_text(*sealed), json::object()},
        {"sealed, nobody provisioned this user", "\x01" + std::string(40, 'x'), json::object()},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove(active() / ".index/patients.json", ec);
        if (c.bytes) put_text(".index/patients.json", *c.bytes);
        EXPECT_EQ(value_of("patient_list"), json::array()) << c.what;
        EXPECT_EQ(value_of("index_read"), c.index_read) << c.what;
    }
}

TEST_F(UserStoreTest, VisitsNewestFirstWithTheirFallbacks) {
    sign_in("u1");
    put("patients/p1/visits/r-a.json", {{"automationId", "liste"}, {"ts", "2026-01-02T09:00:00Z"}});
    put("patients/p1/visits/r-b.json", {{"automationId", 7}, {"ts", "2026-01-03T09:00:00Z"}});
    put_text("patients/p1/visits/r-c.json", "bozuk");
    put("patients/p1/visits/r-d.JSON", {{"ts", "2030"}});
    put("patients/p1/visits/r-e.txt", {{"ts", "2031"}});
    put("patients/p1/visits/r.f.json", {{"ts", "2026-01-01"}, {"automationId", "eski"}});

    auto got = call("patient_list_visits", {{"id", "p1"}});
    ASSERT_TRUE(got.ok) << got.json;
    const fs::path visits = active() / "patients/p1/visits";
    nlohmann::ordered_json expected = nlohmann::ordered_json::array();
    for (auto [run, automation, ts] :
         {std::tuple{"r-b", "", "2026-01-03T09:00:00Z"}, std::tuple{"r-a", "liste", "2026-01-02T09:00:00Z"},
          std::tuple{"r.f", "eski", "2026-01-01"}, std::tuple{"r-c", "", ""}}) {
        expected.push_back({{"run_id", run},
                            {"automation_id", automation},
                            {"ts", ts},
                            {"path", (visits / (std::string(run) + ".json")).string()}});
    }
    EXPECT_EQ(got.json, expected.dump());

    // One visit by its run id; a patient without a visits folder has none.
    EXPECT_EQ(value_of("patient_read_visit", {{"id", "p1"}, {"runId", "r-a"}})["automationId"], "liste");
    EXPECT_EQ(value_of("patient_read_visit", {{"id", "p1"}, {"runId", "r-c"}}), nullptr);
    EXPECT_EQ(value_of("patient_list_visits", {{"id", "p2"}}), json::array());
    // A visits "folder" that cannot be listed is the command's error.
    put_text("patients/p3/visits", "bir dosya");
    EXPECT_EQ(error_of("patient_list_visits", {{"id", "p3"}}), "Not a directory (os error 20)");
}

TEST_F(UserStoreTest, RunsNewestStartFirstWithMetaFromRunJsonOrTheOlderFile) {
    sign_in("u1");
    put("runs/r-1/run.json", {{"meta",
                               {{"automationId", "liste"},
                                {"category", "Örnek"},
                                {"startedAt", "2026-03-01T08:00:00Z"},
                                {"finishedAt", "2026-03-01T08:05:00Z"},
                                {"hastaSayisi", 12}}},
                              {"patientIds", {"p1"}}});
    put("runs/r-none/run.json", {{"meta", {{"automationId", "baslangicsiz"}}}});
    put("runs/r-2/run.json", {{"meta", {{"startedAt", "2026-03-02T08:00:00Z"}, {"category", 3}}}});
    // run.json without meta wins over a readable meta.json: not readable.
    put("runs/r-nometa/run.json", {{"patientIds", json::array()}});
    put("runs/r-nometa/meta.json", {{"automationId", "gorunmez"}, {"startedAt", "2027"}});
    // Without run.json the older meta.json is the meta.
    put("runs/r-old/meta.json", {{"automationId", "eski"}, {"startedAt", "2026-02-01T00:00:00Z"}});
    put("runs/r-array/run.json", json::array({1}));
    fs::create_directories(active() / "runs/r-empty");
    put_text("runs/duz-dosya.json", "{}");
    fs::create_directory_symlink(active() / "runs/r-1", active() / "runs/bag");

    auto got = call("run_list");
    ASSERT_TRUE(got.ok) << got.json;
    auto runs = json::parse(got.json);
    std::vector<std::string> order;
    std::map<std::string, json> by_id;
    for (const auto& run : runs) {
        order.push_back(run["run_id"]);
        by_id[run["run_id"]] = run;
    }
    ASSERT_EQ(order.size(), 7u) << got.json;
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string>{"r-2", "r-1", "r-old"}));
    EXPECT_EQ(std::set<std::string>(order.begin() + 3, order.end()),
              (std::set<std::string>{"r-none", "r-nometa", "r-array", "r-empty"}));

    // The members in their order, for one run.
    const nlohmann::ordered_json first = {{"run_id", "r-1"},
                                          {"automation_id", "liste"},
                                          {"category", "Örnek"},
                                          {"started_at", "2026-03-01T08:00:00Z"},
                                          {"finished_at", "2026-03-01T08:05:00Z"},
                                          {"patient_count", 12},
                                          {"readable", true},
                                          {"path", (active() / "runs/r-1").string()}};
    EXPECT_NE(got.json.find(first.dump()), std::string::npos) << got.json;

    struct Expect {
        std::string run;
        json automation_id, category, started_at;
        bool readable;
    };
    for (const auto& e : std::vector<Expect>{{"r-2", "", nullptr, "2026-03-02T08:00:00Z", true},
                                             {"r-none", "baslangicsiz", nullptr, nullptr, true},
                                             {"r-nometa", "", nullptr, nullptr, false},
                                             {"r-old", "eski", nullptr, "2026-02-01T00:00:00Z", true},
                                             {"r-array", "", nullptr, nullptr, false},
                                             {"r-empty", "", nullptr, nullptr, false}}) {
        const json& run = by_id[e.run];
        EXPECT_EQ(run["automation_id"], e.automation_id) << e.run;
        EXPECT_EQ(run["category"], e.category) << e.run;
        EXPECT_EQ(run["started_at"], e.started_at) << e.run;
        EXPECT_EQ(run["readable"], e.readable) << e.run;
        EXPECT_EQ(run["patient_count"], 0) << e.run;
    }

    EXPECT_EQ(value_of("run_read_meta", {{"runId", "r-nometa"}}), nullptr);
    EXPECT_EQ(value_of("run_read_meta", {{"runId", "r-old"}})["automationId"], "eski");
    EXPECT_EQ(value_of("run_read_meta", {{"runId", "yok"}}), nullptr);
}

TEST_F(UserStoreTest, PatientCountIsANonNegativeIntegerOrZero) {
    sign_in("u1");
    const std::vector<std::pair<std::string, json>> cases = {
        {"12", 12},  {"0", 0},      {"18446744073709551615", 18446744073709551615ull},
        {"12.0", 0}, {"12.5", 0},   {"-3", 0},
        {"1e2", 0},  {"\"12\"", 0}, {"true", 0},
        {"null", 0},
    };
    for (const auto& [written, count] : cases) {
        put_text("runs/r/run.json", R"({"meta":{"hastaSayisi":)" + written + "}}");
        auto runs = value_of("run_list");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0]["patient_count"], count) << written;
    }
}

TEST_F(UserStoreTest, PatientIdsFromRunJsonElseTheOlderFile) {
    sign_in("u1");
    struct Case {
        std::string what;
        std::optional<std::string> run_json, older;
        json expected;
    };
    const std::vector<Case> cases = {
        {"texts of the array, in order", R"({"patientIds":[1,"p2",null,"p1"]})", R"(["eski"])", {"p2", "p1"}},
        {"an empty array is the answer", R"({"patientIds":[]})", R"(["eski"])", json::array()},
        {"a text instead of an array", R"({"patientIds":"p1"})", R"(["eski"])", {"eski"}},
        {"run.json without the member", R"({"meta":{}})", R"(["eski"])", {"eski"}},
        {"run.json not an object", R"(["p1"])", R"(["eski"])", {"eski"}},
        {"no run.json", std::nullopt, R"(["a","b"])", {"a", "b"}},
        {"an older list with a number", std::nullopt, R"(["a",2])", json::array()},
        {"an older object", std::nullopt, R"({"a":1})", json::array()},
        {"an empty older file", std::nullopt, "", json::array()},
        {"nothing", std::nullopt, std::nullopt, json::array()},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove_all(active() / "runs", ec);
        if (c.run_json) put_text("runs/r/run.json", *c.run_json);
        if (c.older) put_text("runs/r/patient-ids.json", *c.older);
        EXPECT_EQ(value_of("run_read_patient_ids", {{"runId", "r"}}), c.expected) << c.what;
    }
}

TEST_F(UserStoreTest, SealedFilesOpenUnderTheCurrentUsersKeyOnly) {
    const Bytes device = provision(std::nullopt);
    const Bytes u1 = provision("u1");
    const Bytes u2 = provision("u2");
    sign_in("u1");
    put_sealed("patients/p1/meta.json", {{"ad", "Ayşe"}, {"yas", 40}}, u1);
    put_sealed("patients/p1/visits/r1.json", {{"ts", "t"}}, u2);
    put_sealed("runs/r1/run.json", {{"meta", {{"automationId", "liste"}}}, {"patientIds", {"p1"}}}, u1);
    put_sealed("runs/r1/verification.json", {{"failed", 0}}, u1);
    put_sealed(".index/patients.json", {{"p1", {{"ad", "Ayşe"}}}}, u1);

    EXPECT_EQ(value_of("patient_read_meta", {{"id", "p1"}}), (json{{"ad", "Ayşe"}, {"yas", 40}}));
    EXPECT_EQ(value_of("patient_read_visit", {{"id", "p1"}, {"runId", "r1"}}), nullptr) << "another user's key";
    EXPECT_EQ(value_of("verification_read", {{"runId", "r1"}}), (json{{"failed", 0}}));
    EXPECT_EQ(value_of("run_read_patient_ids", {{"runId", "r1"}}), json::array({"p1"}));
    EXPECT_EQ(value_of("run_list")[0]["automation_id"], "liste");
    EXPECT_EQ(value_of("patient_list")[0]["ad"], "Ayşe");

    // The same files read by another signed-in user are all unreadable, not errors.
    fs::create_directories(user_dir("u2"));
    fs::copy(user_dir("u1"), user_dir("u2"), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    sign_in("u2");
    EXPECT_EQ(value_of("patient_read_meta", {{"id", "p1"}}), nullptr);
    EXPECT_EQ(value_of("patient_read_visit", {{"id", "p1"}, {"runId", "r1"}})["ts"], "t");
    EXPECT_EQ(value_of("run_list")[0]["readable"], false);
    EXPECT_EQ(value_of("patient_list"), json::array());

    // Nobody signed in: nothing is read, not even what lies in the data root under the device key (an older
    // version's, for the first clinician's move to take).
    ASSERT_TRUE(services::user_data::set_current_user(std::nullopt, nullptr).has_value());
    put_sealed("patients/p9/meta.json", {{"ad", "Cihaz"}}, device);
    EXPECT_EQ(error_of("patient_read_meta", {{"id", "p9"}}), "Bu işlem için önce Helvo'ya giriş yapın.");
}

TEST_F(UserStoreTest, IdsThatAreNoFolderNameAreRefusedBeforeAnyRead) {
    sign_in("u1");
    // What a path leaving the patient's or the run's folder would find.
    put("meta.json", {{"ad", "kök"}});
    put("runs/verification.json", {{"failed", 1}});
    struct Case {
        std::string cmd;
        json args;
        std::string bad;
    };
    const std::vector<Case> cases = {
        {"patient_read_meta", {{"id", ".."}}, ".."},
        {"patient_read_meta", {{"id", "../.."}}, "../.."},
        {"patient_read_meta", {{"id", ""}}, ""},
        {"patient_list_visits", {{"id", "a/b"}}, "a/b"},
        {"patient_read_visit", {{"id", "p1"}, {"runId", "../../meta"}}, "../../meta"},
        {"patient_read_visit", {{"id", "."}, {"runId", "r1"}}, "."},
        {"run_read_meta", {{"runId", "a\\b"}}, "a\\b"},
        {"run_read_patient_ids", {{"runId", "/etc"}}, "/etc"},
        {"verification_read", {{"runId", "."}}, "."},
        {"verification_read", {{"runId", "r\n1"}}, "r\n1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(c.cmd, c.args), "Geçersiz kimlik: " + c.bad) << c.cmd << " " << c.args.dump();
    }
}

TEST_F(UserStoreTest, RunDeleteRemovesOneRunFolderAndNothingElse) {
    sign_in("u1");
    put("runs/r-1/run.json", json::object());
    put("runs/r-2/run.json", json::object());
    // Outside the user's folder: a link to it must go as a link, and a link inside a run must not be followed.
    const fs::path outside = dir_.path() / "outside";
    write_bytes(outside / "kayit.json", "{}");
    fs::create_directory_symlink(outside, active() / "runs/bag");
    fs::create_directories(active() / "runs/r-3");
    fs::create_directory_symlink(outside, active() / "runs/r-3/icerde");

    struct Case {
        std::string run_id;
        std::optional<std::string> error;
    };
    const std::vector<Case> refused = {{"", "Geçersiz run yolu"},       {"..", "Geçersiz run yolu"},
                                       {".", "Geçersiz run yolu"},      {"a/b", "Geçersiz run yolu"},
                                       {"../r-1", "Geçersiz run yolu"}, {"/tmp", "Geçersiz run yolu"},
                                       {"r\\1", "Geçersiz run yolu"}};
    for (const auto& c : refused) EXPECT_EQ(error_of("run_delete", {{"runId", c.run_id}}), *c.error) << c.run_id;
    EXPECT_TRUE(fs::exists(active() / "runs/r-1/run.json"));

    EXPECT_EQ(value_of("run_delete", {{"runId", "yok"}}), nullptr);
    EXPECT_EQ(value_of("run_delete", {{"runId", "r-1"}}), nullptr);
    EXPECT_FALSE(fs::exists(active() / "runs/r-1"));
    EXPECT_TRUE(fs::exists(active() / "runs/r-2/run.json"));
    EXPECT_EQ(value_of("run_delete", {{"runId", "bag"}}), nullptr);
    EXPECT_EQ(value_of("run_delete", {{"runId", "r-3"}}), nullptr);
    EXPECT_FALSE(fs::exists(fs::symlink_status(active() / "runs/bag")));
    EXPECT_FALSE(fs::exists(active() / "runs/r-3"));
    EXPECT_TRUE(fs::exists(outside / "kayit.json"));
    EXPECT_EQ(value_of("run_list").size(), 1u);
}

TEST_F(UserStoreTest, DataFolderPathAndOpeningItWithTheDesktopLauncher) {
    EXPECT_EQ(error_of("storage_data_dir_path"), "Bu işlem için önce Helvo'ya giriş yapın.") << "nobody's folder";
    sign_in("u1");
    EXPECT_EQ(value_of("storage_data_dir_path"), user_dir("u1").string());
    EXPECT_FALSE(fs::exists(user_dir("u1"))) << "asking for the path creates nothing";

    // A launcher of our own on PATH records what it was asked to open.
    const fs::path bin = dir_.path() / "bin";
    const fs::path opened = dir_.path() / "opened.txt";
    write_bytes(bin / "xdg-open",
                "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\nexit \"${LAUNCH_STATUS:-0}\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");

    EXPECT_EQ(value_of("storage_open_data_dir"), user_dir("u1").string());
    EXPECT_TRUE(fs::is_directory(user_dir("u1")));
    EXPECT_EQ(read_file(opened), user_dir("u1").string());

    {
        ScopedEnv failing("LAUNCH_STATUS", "3");
        EXPECT_TRUE(error_of("storage_open_data_dir").starts_with("Launcher xdg-open "));
    }
    // A folder that cannot be made is the command's error, and nothing is launched.
    fs::remove(opened);
    write_bytes(dir_.path() / "dosya", "x");
    ScopedEnv blocked("HELVO_DATA_DIR", (dir_.path() / "dosya" / "veri").string());
    EXPECT_EQ(error_of("storage_open_data_dir"), "Not a directory (os error 20)");
    EXPECT_FALSE(fs::exists(opened));
}

// Every path the page or a package gives is read through this: only what turns out to be a regular file once
// opened is read (links followed); a device is no data to it. (A named pipe, which would
// wait for a writer, is answered the same way: the end-to-end tests of the package commands show it without
// risking a test that never ends.)
TEST(ReadFileBytes, OnlyARegularFileIsRead) {
    TempDir dir;
    write_file(dir.path() / "dosya", "içerik");
    fs::create_directory(dir.path() / "klasor");
    fs::create_symlink(dir.path() / "dosya", dir.path() / "bag");
    fs::create_symlink(dir.path() / "klasor", dir.path() / "klasor-bag");
    struct Case {
        fs::path path;
        std::expected<std::string, std::errc> expected;
    };
    const std::vector<Case> cases = {
        {dir.path() / "dosya", "içerik"},
        {dir.path() / "bag", "içerik"},
        {dir.path() / "klasor", std::unexpected(std::errc::is_a_directory)},
        {dir.path() / "klasor-bag", std::unexpected(std::errc::is_a_directory)},
        {"/dev/null", std::unexpected(std::errc::invalid_argument)},
        {dir.path() / "yok", std::unexpected(std::errc::no_such_file_or_directory)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto read = services::user_data::read_file_bytes(c.path);
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << (read ? *read : read.error().message());
        if (read) {
            EXPECT_EQ(*read, *c.expected);
        } else {
            EXPECT_EQ(read.error(), c.expected.error()) << read.error().message();
        }
    }
}

}  // namespace
}  // namespace helvo::testing
