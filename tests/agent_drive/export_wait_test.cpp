// The export-file wait on real temporary folders, with a virtual clock that moves only when the wait sleeps: which
// entry is the candidate, when it counts as written, and how the wait ends (found, STOPPED, NO_DATA).

#include "drive/export_wait.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "common/utf8.h"

namespace helvo::agent {
namespace export_wait_test {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr uint64_t wall_now_ms = 1'700'000'000'000;

// A private folder for one test, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "helvo-export-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Writes `size` bytes and sets the last-write time, in milliseconds since 1970.
void write_file(const fs::path& path, std::size_t size, uint64_t written_ms) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    const timespec times[2] = {
        {static_cast<time_t>(written_ms / 1000), static_cast<long>(written_ms % 1000) * 1000000},
        {static_cast<time_t>(written_ms / 1000), static_cast<long>(written_ms % 1000) * 1000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// One wait on a virtual clock; `each_pass` runs after the n-th sleep (1 for the first) and may change the folder or
// raise the stop flag.
struct ExportWait : ::testing::Test {
    TempDir dir;
    std::atomic<bool> stopped{false};
    SteadyClock::time_point at = SteadyClock::time_point{} + 1h;
    int sleeps = 0;
    std::function<void(int)> each_pass = [](int) {};

    json wait(std::vector<std::string> extensions = {}, std::optional<uint64_t> not_before = 0,
              std::optional<uint64_t> timeout_ms = 2000, std::string folder = {}) {
        Channel::ExportFile channel{folder.empty() ? dir.path.string() : folder, std::move(extensions), not_before};
        ExportWaitClock clock;
        clock.now = [this] { return at; };
        clock.wall_ms = [] { return wall_now_ms; };
        clock.sleep = [this](SteadyClock::duration d) {
            EXPECT_EQ(d, 250ms);
            at += d;
            each_pass(++sleeps);
        };
        return wait_export_file(stopped, channel, timeout_ms, clock);
    }

    fs::path file(const std::string& name) const { return dir.path / name; }
};

TEST_F(ExportWait, ACompleteFileIsReportedOnTheSecondPass) {
    write_file(file("rapor.csv"), 12, wall_now_ms);
    const json reply = wait({"csv"});
    EXPECT_EQ(reply, (json{{"ok", true},
                           {"channel", "exportFile"},
                           {"rung", 1},
                           {"method", "file"},
                           {"shape", {{"bytes", 12}, {"extension", "csv"}}},
                           {"interruptions", json::array()},
                           {"elapsedMs", 250},
                           {"data", {{"path", file("rapor.csv").string()}, {"confirmations", json::array()}}}}));
}

TEST_F(ExportWait, AGrowingFileIsReportedOnceTwoPassesAgreeOnItsSize) {
    write_file(file("rapor.csv"), 10, wall_now_ms);
    each_pass = [&](int pass) {
        if (pass == 1) write_file(file("rapor.csv"), 20, wall_now_ms + 100);
        if (pass == 2) write_file(file("rapor.csv"), 30, wall_now_ms + 200);
    };
    const json reply = wait();
    EXPECT_EQ(reply["shape"]["bytes"], 30);
    EXPECT_EQ(reply["elapsedMs"], 750);
}

TEST_F(ExportWait, ANewerFileTakesOverAndIsAwaitedFromScratch) {
    write_file(file("eski.csv"), 5, wall_now_ms);
    each_pass = [&](int pass) {
        if (pass == 1) write_file(file("yeni.csv"), 7, wall_now_ms + 500);
    };
    const json reply = wait();
    EXPECT_EQ(reply["data"]["path"], file("yeni.csv").string());
    // Pass 1 sees the old file, pass 2 the new one for the first time, pass 3 confirms it.
    EXPECT_EQ(reply["elapsedMs"], 500);
}

TEST_F(ExportWait, LinksFoldersEmptyAndOldFilesAreNeverChosen) {
    write_file(file("eski.csv"), 5, wall_now_ms - 60'000);
    write_file(file("hedef.bin"), 5, wall_now_ms + 4000);
    fs::create_symlink(file("hedef.bin"), file("link.csv"));
    fs::create_directory(file("klasor.csv"));
    write_file(file("gercek.csv"), 9, wall_now_ms + 1000);

    const json reply = wait({"csv"}, wall_now_ms - 1000);
    EXPECT_EQ(reply["data"]["path"], file("gercek.csv").string());

    // An empty file is a candidate like any other, but never reported.
    fs::remove(file("gercek.csv"));
    write_file(file("bos.csv"), 0, wall_now_ms + 3000);
    const json none = wait({"csv"}, wall_now_ms - 1000, 1000);
    EXPECT_EQ(none["reason"], "NO_DATA");
    EXPECT_EQ(none["system"], false);
}

TEST_F(ExportWait, WithoutNotBeforeFilesOlderThanTwoSecondsBeforeTheStartAreIgnored) {
    write_file(file("eski.csv"), 5, wall_now_ms - 2001);
    EXPECT_EQ(wait({}, std::nullopt, 500)["reason"], "NO_DATA");
    write_file(file("yeni.csv"), 5, wall_now_ms - 2000);
    EXPECT_EQ(wait({}, std::nullopt, 500)["data"]["path"], file("yeni.csv").string());
}

TEST_F(ExportWait, AFolderThatAppearsLaterIsListedAgain) {
    const fs::path later = dir.path / "sonra";
    each_pass = [&](int pass) {
        if (pass == 2) {
            fs::create_directory(later);
            write_file(later / "a.txt", 3, wall_now_ms);
        }
    };
    const json reply = wait({}, 0, 2000, later.string());
    EXPECT_EQ(reply["data"]["path"], (later / "a.txt").string());
    EXPECT_EQ(reply["elapsedMs"], 750);
}

TEST_F(ExportWait, TheDeadlineIsLookedAtOnlyAfterAPass) {
    write_file(file("a.csv"), 4, wall_now_ms);
    // The second pass runs at the deadline and still reports what it sees.
    EXPECT_EQ(wait({}, 0, 250)["ok"], true);

    fs::remove(file("a.csv"));
    const json none = wait({}, 0, 600);
    EXPECT_EQ(none, (json{{"ok", false},
                          {"reason", "NO_DATA"},
                          {"system", false},
                          {"message", drive_code_message(DriveCode::NO_DATA)},
                          {"detail", json::object()},
                          {"interruptions", json::array()},
                          {"elapsedMs", 750},
                          {"data", {{"confirmations", json::array()}}}}));
}

TEST_F(ExportWait, TheStopFlagEndsTheWaitAtTheNextPass) {
    each_pass = [&](int pass) {
        if (pass == 3) stopped = true;
    };
    const json reply = wait({}, 0, 30000);
    EXPECT_EQ(reply["reason"], "STOPPED");
    EXPECT_EQ(reply["system"], true);
    EXPECT_EQ(reply["elapsedMs"], 750);
    EXPECT_EQ(reply["data"], (json{{"confirmations", json::array()}}));
}

TEST_F(ExportWait, NamesThatAreNotTextAreReportedWithReplacementCharacters) {
    write_file(file("r\xff.CSV"), 4, wall_now_ms);
    const json reply = wait({".csv"});
    EXPECT_EQ(reply["data"]["path"], file("r\xEF\xBF\xBD.CSV").string());
    EXPECT_EQ(reply["shape"]["extension"], "csv");
}

TEST(ExportExtensions, MatchingIgnoresLeadingDotsAndLetterCase) {
    struct Case {
        std::string name;
        std::vector<std::string> accepted;
        bool matches;
        std::string extension;
    };
    const std::vector<Case> cases = {
        {"Rapor.CSV", {".csv"}, true, "csv"},
        {"rapor.csv", {"..CSV"}, true, "csv"},
        {"RAPOR.\u0130\u015E",
         {"i\u0307\u015f"},
         true,
         "i\u0307\u015f"},  // full lower-casing: the dotted capital I keeps its dot
        {"a.b.xlsx", {"csv", "xlsx"}, true, "xlsx"},
        {".csv", {"csv"}, false, ""},  // only a leading dot: no extension
        {".csv", {"."}, true, ""},
        {"rapor", {"", "csv"}, true, ""},
        {"rapor", {"csv"}, false, ""},
        {"rapor.", {"..."}, true, ""},
        {"..csv", {"csv"}, true, "csv"},
        {"rapor.txt", {}, true, "txt"},
        {"rapor.\xff", {}, true, ""},
    };
    for (const Case& c : cases) {
        const std::string extension = export_extension(c.name);
        EXPECT_EQ(extension, c.extension) << c.name;
        EXPECT_EQ(extension_accepted(extension, normalise_extensions(c.accepted)), c.matches) << c.name;
    }
}

TEST(ExportCandidates, OfEqualTimesTheFirstInListingOrderStays) {
    const std::vector<ExportEntry> entries = {
        {"/d/a.csv", "a.csv", true, true, 3, 100},
        {"/d/b.csv", "b.csv", true, true, 4, 100},
        {"/d/c.txt", "c.txt", true, true, 5, 200},
    };
    EXPECT_EQ(choose_export_candidate(entries, {"csv"}, 0), (ExportCandidate{"/d/a.csv", "csv", 3}));
    EXPECT_EQ(choose_export_candidate(entries, {}, 0), (ExportCandidate{"/d/c.txt", "txt", 5}));
    EXPECT_EQ(choose_export_candidate(entries, {"csv"}, 101), std::nullopt);
}

}  // namespace export_wait_test
}  // namespace helvo::agent
