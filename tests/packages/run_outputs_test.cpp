// Run output folders: the run list over roots built in the test (metadata rules, start times from folder names,
// counting limits, hidden folders, order), a run folder's entries, the containment test behind the file commands,
// and the four commands through the dispatcher with HOME and HELVO_OUTPUT_ROOT pointed at test folders.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../helvo_core/test_support.h"
#include "package_files.h"
#include "app_state.h"
#include "commands/artifacts.h"
#include "commands/dispatcher.h"
#include "invoke_call.h"
#include "services/user_data/output_roots.h"

namespace helvo::run_outputs_tests {
namespace {

namespace fs = std::filesystem;
namespace user_data = services::user_data;
using nlohmann::json;
using testing::ScopedEnv;
using testing::TempDir;

void put_file(const fs::path& path, std::string_view content = "") { testing::put_file(path, content); }

void set_folder_mtime(const fs::path& path, std::int64_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// `count` empty files named f0, f1, ... in `folder`: hard links to a few hidden files (which the counts leave
// out), cheaper to make and remove than as many files of their own.
void many_files(const fs::path& folder, int count) {
    constexpr int sources = 3;  // one file takes at most 65 000 links on ext4
    fs::create_directories(folder);
    for (int k = 0; k < sources; ++k) put_file(folder / (".kaynak" + std::to_string(k)));
    for (int i = 0; i < count; ++i) {
        const std::string source = (folder / (".kaynak" + std::to_string(i % sources))).string();
        const std::string name = (folder / ("f" + std::to_string(i))).string();
        ASSERT_EQ(::link(source.c_str(), name.c_str()), 0) << name;
    }
}

// A folder for the fixture of 100,005 files: in memory (/dev/shm) when the system has ample room there, since making
// and removing that many entries on a journaling disk takes seconds; else in the temporary folder.
class ScratchDir {
public:
    ScratchDir() {
        struct statvfs shm {};
        const bool roomy = ::statvfs("/dev/shm", &shm) == 0 && ::access("/dev/shm", W_OK) == 0 &&
                           shm.f_favail > 1'000'000 &&
                           static_cast<std::uint64_t>(shm.f_bavail) * shm.f_frsize > 1'000'000'000ull;
        std::string pattern =
            ((roomy ? fs::path("/dev/shm") : fs::temp_directory_path()) / "helvo-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The runs as the page gets them, by run id.
std::map<std::string, json> runs_by_id(const std::vector<user_data::RunFolderSummary>& runs) {
    std::map<std::string, json> out;
    for (const auto& run : runs) out[run.run_id] = json::parse(user_data::to_ordered_json(run).dump());
    return out;
}

std::vector<std::string> run_ids(const std::vector<user_data::RunFolderSummary>& runs) {
    std::vector<std::string> ids;
    for (const auto& run : runs) ids.push_back(run.run_id);
    return ids;
}

struct Outcome {
    bool ok = false;
    std::string text;  // the answer as sent
    json value() const { return json::parse(text); }
};

Outcome invoke(const std::string& cmd, json args = json::object()) {
    std::promise<Outcome> promise;
    auto future = promise.get_future();
    InvokeCall call;
    call.cmd = cmd;
    call.args = std::move(args);
    call.window_label = "main";
    call.responder = Responder([&promise](bool ok, std::string text) { promise.set_value({ok, std::move(text)}); });
    commands::dispatch_call(std::make_shared<AppState>(), std::move(call));
    return future.get();
}

TEST(RunOutputs, SummariesFollowTheRunFileAndTheFolderName) {
    TempDir dir;
    const fs::path root = dir.path() / "out";
    const fs::path dev_root = dir.path() / "dev-automations";
    fs::create_directories(dev_root / "gelistirme");
    const fs::path otomasyon = root / "otomasyon";

    struct Case {
        std::string run;
        std::string run_file;  // empty: no _run.json
        json expected;         // members that must match
    };
    const std::vector<Case> cases = {
        {"2026-03-04T10-20-30-456Z__x",
         "",
         {{"startedAt", "2026-03-04T10:20:30.456+00:00"}, {"automationId", "otomasyon"}, {"status", nullptr}}},
        {"2026-03-04T10-20-30-000000001Z", "", {{"startedAt", "2026-03-04T10:20:30.000000001+00:00"}}},
        // Three pieces, an empty fraction, a missing "Z" or an impossible hour: the folder's time.
        {"2026-03-04T10-20-30Z", "", {{"startedAt", "2001-09-09T01:46:40+00:00"}}},
        {"2026-03-04T10-20-30-Z", "", {{"startedAt", "2001-09-09T01:46:40+00:00"}}},
        {"2026-03-04T10-20-30-456", "", {{"startedAt", "2001-09-09T01:46:40+00:00"}}},
        {"2026-03-04T25-20-30-456Z", "", {{"startedAt", "2001-09-09T01:46:40+00:00"}}},
        {"p250", R"({"progress":250})", {{"progress", 100}}},
        {"p-text", R"({"progress":"50"})", {{"progress", nullptr}}},
        {"p-fraction", R"({"progress":12.5})", {{"progress", nullptr}}},
        {"p-negative", R"({"progress":-1})", {{"progress", nullptr}}},
        {"p-exponent", R"({"progress":1e1})", {{"progress", nullptr}}},
        {"count-given", R"({"fileCount":7})", {{"fileCount", 7}, {"fileCountTruncated", false}}},
        {"not-object", R"([1,2])", {{"automationId", "otomasyon"}, {"fileCount", 1}}},
        {"not-json", R"({"status":)", {{"status", nullptr}, {"fileCount", 1}}},
        {"texts",
         R"({"automationId":"gelistirme","automationName":"Ad","category":"K","startedAt":"dün",)"
         R"("finishedAt":"bugün","status":"ok"})",
         {{"automationId", "gelistirme"},
          {"automationName", "Ad"},
          {"category", "K"},
          {"startedAt", "dün"},
          {"finishedAt", "bugün"},
          {"status", "ok"},
          {"dev", true}}},
        {"dev-false", R"({"automationId":"gelistirme","dev":false})", {{"dev", false}}},
        {"dev-text", R"({"automationId":"gelistirme","dev":"false"})", {{"dev", true}}},
        {"dev-unsafe", R"({"automationId":"../dev-automations/gelistirme"})", {{"dev", false}}},
    };
    // The program's note in a run it stopped, and notes that say nothing.
    const std::vector<std::pair<std::string, json>> notes = {
        {R"({"reason":"userSignedOut","at":"2026-03-04T10:20:30.456Z"})", "userSignedOut"},
        {R"({"reason":7})", nullptr},
        {R"(["userSignedOut"])", nullptr},
        {"", nullptr},
    };
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const fs::path run = otomasyon / ("durduruldu-" + std::to_string(i));
        put_file(run / "_run.json", R"({"status":"cancelled"})");
        put_file(run / ".durdurma.json", notes[i].first);
    }
    for (const auto& c : cases) {
        const fs::path run = otomasyon / c.run;
        fs::create_directories(run);
        if (!c.run_file.empty()) put_file(run / "_run.json", c.run_file);
        put_file(run / "rapor.pdf", "x");
        set_folder_mtime(run, 1'000'000'000);
    }
    // Only _run.json and a hidden file: nothing to count.
    put_file(otomasyon / "bos/_run.json", "{}");
    put_file(otomasyon / "bos/.gizli", "x");

    const auto runs = runs_by_id(user_data::list_output_runs({{root, false}}, dev_root));
    for (const auto& c : cases) {
        ASSERT_TRUE(runs.contains(c.run)) << c.run;
        for (const auto& [key, value] : c.expected.items())
            EXPECT_EQ(runs.at(c.run)[key], value) << c.run << " " << key;
    }
    EXPECT_EQ(runs.at("count-given")["fileCount"], 7) << "given, not counted (one file is there)";
    EXPECT_EQ(runs.at("bos")["fileCount"], 0);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto& run = runs.at("durduruldu-" + std::to_string(i));
        EXPECT_EQ(run["stopReason"], notes[i].second) << notes[i].first;
        EXPECT_EQ(run["fileCount"], 0) << "the note is no output file";
    }
    EXPECT_EQ(runs.at("p250")["stopReason"], nullptr);

    // Every member, in order, nulls written.
    user_data::RunFolderSummary plain =
        user_data::read_run_folder_summary(otomasyon / "p250", "otomasyon", "p250", true, std::nullopt);
    EXPECT_EQ(
        user_data::to_ordered_json(plain).dump(),
        R"({"runId":"p250","automationId":"otomasyon","automationName":null,"category":null,)"
        R"("startedAt":"2001-09-09T01:46:40+00:00","finishedAt":null,"status":null,"stopReason":null,"progress":100,)"
        R"("fileCount":1,)"
        R"("fileCountTruncated":false,"dir":")" +
            (otomasyon / "p250").string() + R"(","legacy":true,"dev":false})");
}

TEST(RunOutputs, ListingSkipsHiddenFoldersAndOrdersNewestFirst) {
    TempDir dir;
    const fs::path primary = dir.path() / "birincil";
    const fs::path legacy = dir.path() / "eski";
    put_file(primary / "a/r-mid/_run.json", R"({"startedAt":"2026-02-01T00:00:00Z"})");
    put_file(legacy / "a/r-tie-legacy/_run.json", R"({"startedAt":"2026-03-01T00:00:00Z"})");
    put_file(primary / "b/r-tie-primary/_run.json", R"({"startedAt":"2026-03-01T00:00:00Z"})");
    put_file(primary / "a/r-new/_run.json", R"({"startedAt":"2026-04-01T00:00:00Z"})");
    fs::create_directories(primary / "a/r-no-time");
    set_folder_mtime(primary / "a/r-no-time", -10);  // before 1970: no time at all
    // Never listed: hidden and underscore folders at both levels, files, links.
    for (const char* hidden : {"a/_tmp", "a/.git", "_tmp/r", ".git/r"}) put_file(primary / hidden / "_run.json", "{}");
    put_file(primary / "a/dosya.txt");
    fs::create_symlink(primary / "a/r-new", primary / "a/r-link");
    fs::create_symlink(primary / "a", primary / "link-automation");

    const auto runs = user_data::list_output_runs({{primary, false}, {legacy, true}}, std::nullopt);
    EXPECT_EQ(run_ids(runs),
              (std::vector<std::string>{"r-new", "r-tie-primary", "r-tie-legacy", "r-mid", "r-no-time"}));
    EXPECT_EQ(user_data::to_ordered_json(runs.back())["startedAt"], nullptr);
    EXPECT_FALSE(runs[1].legacy);
    EXPECT_TRUE(runs[2].legacy);

    // Ties within one folder keep the listing's order.
    TempDir same;
    std::vector<std::string> listed;
    for (int i = 0; i < 6; ++i)
        put_file(same.path() / "x" / ("r" + std::to_string(i)) / "_run.json",
                 R"({"startedAt":"2026-01-01T00:00:00Z"})");
    for (const auto& entry : fs::directory_iterator(same.path() / "x")) listed.push_back(entry.path().filename());
    EXPECT_EQ(run_ids(user_data::list_output_runs({{same.path(), false}}, std::nullopt)), listed);

    // A root that is missing or is a file is passed over.
    EXPECT_TRUE(
        user_data::list_output_runs({{dir.path() / "yok", false}, {primary / "a/dosya.txt", false}}, std::nullopt)
            .empty());
}

TEST(RunOutputs, CountsStopAtTheFileAndDepthLimits) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const fs::path run = dir.path() / "otomasyon/kosu";
    many_files(run / "sayfalar", 100'005);
    // Nine levels deep: the deepest is never looked into.
    fs::path deep = dir.path() / "derin/kosu";
    for (int level = 1; level <= 9; ++level) {
        deep /= "d" + std::to_string(level);
        put_file(deep / "f");
    }

    const auto entries = user_data::list_run_files(run);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].child_count, 100'000u);

    auto runs = user_data::list_output_runs({{dir.path(), false}}, std::nullopt);
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.automation_id < b.automation_id; });
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].automation_id, "derin");
    EXPECT_EQ(runs[0].file_count, 8u);
    EXPECT_TRUE(runs[0].file_count_truncated);
    EXPECT_EQ(runs[1].file_count, 100'000u);
    EXPECT_TRUE(runs[1].file_count_truncated);

    // Eight levels are counted whole; the limit reached by the last entry is no truncation, one more entry is.
    std::uint64_t count = 0;
    fs::remove_all(deep);
    EXPECT_FALSE(user_data::count_run_files(dir.path() / "derin/kosu", 0, count));
    EXPECT_EQ(count, 8u);
    for (int i = 0; i < 5; ++i) put_file(dir.path() / "duz" / std::to_string(i));
    count = 99'995;
    EXPECT_FALSE(user_data::count_run_files(dir.path() / "duz", 0, count));
    EXPECT_EQ(count, 100'000u);
    count = 99'996;
    EXPECT_TRUE(user_data::count_run_files(dir.path() / "duz", 0, count));
    EXPECT_EQ(count, 100'000u);
}

TEST(RunOutputs, RunFilesListFoldersFirstInByteOrder) {
    TempDir dir;
    const fs::path run = dir.path() / "kosu";
    put_file(run / "b.txt", "12345");
    put_file(run / "B.txt", "1");
    put_file(run / "ä.txt");
    put_file(run / "_meta.json", "{}");
    put_file(run / "_run.json", "{}");
    put_file(run / ".gizli");
    put_file(run / "z-klasor/ic/a.txt");
    put_file(run / "z-klasor/.gizli");
    put_file(run / "a-klasor/x");
    put_file(run / "a-klasor/_run.json");
    fs::create_symlink(run / "b.txt", run / "baglanti");
    put_file(run / std::string("bozuk-\xff.txt"));

    std::vector<std::string> names;
    for (const auto& e : user_data::list_run_files(run)) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a-klasor", "z-klasor", "B.txt", "_meta.json", "b.txt",
                                               "bozuk-\xEF\xBF\xBD.txt", "ä.txt"}));
    const auto entries = user_data::list_run_files(run);
    EXPECT_EQ(entries[0].child_count, 1u);
    EXPECT_EQ(entries[1].child_count, 1u);
    const json b = json::parse(user_data::to_ordered_json(entries[4]).dump());
    EXPECT_EQ(b["sizeBytes"], 5);
    EXPECT_EQ(b["path"], (run / "b.txt").string());
    EXPECT_EQ(b["modifiedAt"], user_data::modified_at_rfc3339(run / "b.txt").value());
    EXPECT_EQ(user_data::to_ordered_json(entries[0]).dump().substr(0, 21), R"({"name":"a-klasor","p)");
    EXPECT_TRUE(user_data::list_run_files(dir.path() / "yok").empty());
}

TEST(RunOutputs, InsideTheRootsAfterLinksAndDotDotAreResolved) {
    TempDir dir;
    const fs::path root = dir.path() / "cikti";
    put_file(root / "a/kosu/rapor.pdf");
    put_file(dir.path() / "disari/gizli.txt");
    put_file(dir.path() / "cikti-2/x.txt");
    fs::create_symlink(dir.path() / "disari", root / "a/kacis");
    const std::vector<user_data::RunOutputRoot> roots{{dir.path() / "yok", false}, {root, false}};

    struct Case {
        fs::path path;
        bool inside;
    };
    const Case cases[] = {
        {root, true},
        {root / "a/kosu/rapor.pdf", true},
        {root / "a/kosu/../../a/kosu", true},
        {dir.path() / "disari/../cikti/a", true},
        {root / "a/kacis", false},
        {root / "a/kacis/gizli.txt", false},
        {root / "a/kosu/../../../disari", false},
        {dir.path() / "cikti-2/x.txt", false},
        {root / "a/yok.pdf", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(user_data::is_inside_output_roots(c.path, roots), c.inside) << c.path;
    EXPECT_FALSE(user_data::is_inside_output_roots(root, {}));
}

TEST(RunOutputs, OpenPathChecksTheRootsThenHandsThePathToTheLauncher) {
    TempDir dir;
    const fs::path root = dir.path() / "cikti";
    put_file(root / "a/kosu/rapor.pdf");
    put_file(dir.path() / "disari.txt");
    const auto launcher = [&](int status) {
        const fs::path script = dir.path() / "launcher.sh";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir.path() / "args.txt").string()
                              << "'\nexit " << status << "\n";
        fs::permissions(script, fs::perms::owner_all);
        return platform::LauncherCommand{script.string(), {}, false};
    };
    const std::vector<user_data::RunOutputRoot> roots{{root, false}};

    EXPECT_EQ(commands::open_output_path((dir.path() / "disari.txt").string(), roots, launcher(0)).error(),
              "Geçersiz çıktı yolu");
    EXPECT_EQ(commands::open_output_path((root / "yok.pdf").string(), roots, launcher(0)).error(),
              "Geçersiz çıktı yolu");
    EXPECT_FALSE(fs::exists(dir.path() / "args.txt")) << "a refused path never starts the launcher";

    const std::string pdf = (root / "a/kosu/rapor.pdf").string();
    EXPECT_TRUE(commands::open_output_path(pdf, roots, launcher(0)).has_value());
    EXPECT_EQ(testing::read_file(dir.path() / "args.txt"), pdf + "\n");
    auto failed = commands::open_output_path(pdf, roots, launcher(4));
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().starts_with("Launcher ")) << failed.error();
}

// HELVO_OUTPUT_ROOT counts when it is valid text with something besides white space, and is then taken as set.
TEST(RunOutputs, TheVariableChoosesTheOnlyRootUnlessBlankOrNotText) {
    TempDir profile;
    const std::vector<user_data::RunOutputRoot> defaults{{profile.path() / "Helvo/Çıktılar", false},
                                                         {profile.path() / "Helvo/dev-outputs", true}};
    struct Case {
        std::string what;
        std::optional<std::string> value;
        std::vector<user_data::RunOutputRoot> expected;
    };
    const std::vector<Case> cases = {
        {"unset", std::nullopt, defaults},        {"empty", "", defaults},
        {"ASCII white space", " \t\n", defaults}, {"no-break and ideographic spaces", "\u00a0\u3000\u2029", defaults},
        {"not UTF-8", "/tmp/\xff", defaults},     {"set, kept untrimmed", " /tmp/çıktı ", {{" /tmp/çıktı ", false}}},
    };
    for (const auto& c : cases) {
        const auto roots = user_data::output_roots_for(c.value, profile.path());
        ASSERT_EQ(roots.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            EXPECT_EQ(roots[i].path, c.expected[i].path) << c.what;
            EXPECT_EQ(roots[i].legacy, c.expected[i].legacy) << c.what;
        }
    }
}

TEST(RunOutputs, CommandsReadTheRootsFromTheEnvironment) {
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    const fs::path documents = home.path() / "Documents";
    put_file(documents / "Helvo/Çıktılar/oto/2026-03-04T10-20-30-456Z__a/rapor.pdf");
    put_file(documents / "Helvo/dev-outputs/oto/eski-kosu/_run.json", R"({"startedAt":"2025-01-01T00:00:00Z"})");
    const fs::path elsewhere = home.path() / "baska";
    put_file(elsewhere / "oto/kosu/_run.json", R"({"fileCount":3})");

    {
        ScopedEnv blank("HELVO_OUTPUT_ROOT", " \t");
        EXPECT_EQ(invoke("outputs_root_path").value(), (documents / "Helvo/Çıktılar").string());
        auto listed = invoke("artifact_run_list");
        ASSERT_TRUE(listed.ok) << listed.text;
        const json runs = listed.value();
        ASSERT_EQ(runs.size(), 2u) << runs;
        EXPECT_EQ(runs[0]["runId"], "2026-03-04T10-20-30-456Z__a");
        EXPECT_EQ(runs[0]["legacy"], false);
        EXPECT_EQ(runs[1]["runId"], "eski-kosu");
        EXPECT_EQ(runs[1]["legacy"], true);

        auto files = invoke("artifact_run_files", {{"dir", runs[0]["dir"]}});
        ASSERT_TRUE(files.ok) << files.text;
        EXPECT_EQ(files.value()[0]["name"], "rapor.pdf");
        EXPECT_EQ(invoke("artifact_run_files", {{"dir", elsewhere.string()}}).value(), "Geçersiz çıktı yolu");
        EXPECT_EQ(invoke("artifact_open_path", {{"path", elsewhere.string()}}).value(), "Geçersiz çıktı yolu");
    }
    {
        ScopedEnv set("HELVO_OUTPUT_ROOT", elsewhere.string());
        EXPECT_EQ(invoke("outputs_root_path").value(), elsewhere.string());
        const json runs = invoke("artifact_run_list").value();
        ASSERT_EQ(runs.size(), 1u) << runs;
        EXPECT_EQ(runs[0]["fileCount"], 3);
        EXPECT_EQ(runs[0]["legacy"], false);
        EXPECT_EQ(invoke("artifact_run_files", {{"dir", (elsewhere / "oto/kosu").string()}}).value(), json::array());
    }
    ScopedEnv no_home("HOME", std::nullopt);
    ScopedEnv unset("HELVO_OUTPUT_ROOT", std::nullopt);
    EXPECT_EQ(invoke("outputs_root_path").value(), "Home dizini bulunamadı.");
    EXPECT_EQ(invoke("artifact_run_list").value(), json::array());
}

}  // namespace
}  // namespace helvo::run_outputs_tests
