#include "common/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>
#include <cstdlib>
#include <fstream>
#include <set>
#include <span>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

namespace helvo {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "helvo-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::set<std::string> names_in(const fs::path& folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }

    fs::path dir;
};

TEST_F(AtomicFileTest, TemporaryNameReplacesTheExtension) {
    const std::pair<fs::path, fs::path> cases[] = {
        {"/d/usage-queue.json", "/d/usage-queue.tmp.7"},
        {"/d/install-secret", "/d/install-secret.tmp.7"},
        {"/d/.hidden", "/d/.hidden.tmp.7"},
        {"/d/a.b.c", "/d/a.b.tmp.7"},
        {"plain", "plain.tmp.7"},
    };
    for (const auto& [target, temp] : cases) EXPECT_EQ(atomic_temp_path(target, "7"), temp) << target;
}

TEST_F(AtomicFileTest, CreatesMissingFoldersAndReplacesWholeFiles) {
    const fs::path target = dir / "a" / "b" / "data.json";
    ASSERT_TRUE(write_file_atomic(target, std::string_view("first version, longer")).has_value());
    EXPECT_EQ(read(target), "first version, longer");
    const std::uint8_t bytes[] = {0x00, 0xFF, 0x0A};
    ASSERT_TRUE(write_file_atomic(target, std::span<const std::uint8_t>(bytes)).has_value());
    EXPECT_EQ(read(target), std::string("\x00\xFF\n", 3));
    EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"data.json"});
}

TEST_F(AtomicFileTest, OwnerOnlyFilesAreCreatedPrivate) {
    const fs::path target = dir / "secret";
    ASSERT_TRUE(write_file_atomic(target, std::string_view("x"), {.owner_only = true}).has_value());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, FolderThatCannotBeCreatedIsTheError) {
    std::ofstream(dir / "file") << "x";
    const auto result = write_file_atomic(dir / "file" / "sub" / "data.json", std::string_view("x"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().value(), ENOTDIR);
    EXPECT_EQ(os_error_text(result.error()), "Not a directory (os error 20)");
}

TEST_F(AtomicFileTest, FailedRenameLeavesTargetAndNoTemporaryFile) {
    const fs::path target = dir / "busy";
    fs::create_directories(target / "inside");  // a non-empty folder cannot be replaced by a file
    const auto result = write_file_atomic(target, std::string_view("data"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(names_in(dir), std::set<std::string>{"busy"});
    EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST_F(AtomicFileTest, FailedWriteLeavesTargetAndNoTemporaryFile) {
    const fs::path target = dir / "data.json";
    ASSERT_TRUE(write_file_atomic(target, std::string_view("old")).has_value());

    // A file-size limit makes the write of the temporary file fail part-way (EFBIG instead of a signal).
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = write_file_atomic(target, std::string_view("a new version larger than the limit"));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().value(), EFBIG);
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(names_in(dir), std::set<std::string>{"data.json"});
}

TEST_F(AtomicFileTest, ConcurrentWritersNeverShareATemporaryFile) {
    const fs::path target = dir / "queue.json";
    std::vector<std::string> payloads;
    for (int t = 0; t < 8; ++t) payloads.push_back(std::string(4096, static_cast<char>('a' + t)));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                if (!write_file_atomic(target, payloads[static_cast<std::size_t>(t)])) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string final_content = read(target);
    EXPECT_NE(std::find(payloads.begin(), payloads.end(), final_content), payloads.end());
    EXPECT_EQ(names_in(dir), std::set<std::string>{"queue.json"});
}

TEST_F(AtomicFileTest, TemporaryNamesAreRecognisedByTheirWholeForm) {
    struct Case {
        std::string name;
        std::optional<std::uint64_t> pid;
    };
    const Case cases[] = {
        {"config.tmp.1765670400123456789-4242-0", 4242},
        {".master-ayşe.tmp.1-2-3", 2},  // a key file's temporary
        {"install-secret.tmp.0-1-18446744073709551615", 1},
        {"a.tmp.b.tmp.9-8-7", 8},                      // the last ".tmp." counts
        {"usage-queue.tmp.1765670400", std::nullopt},  // clock alone: not this program's naming
        {"config.tmp.1-2", std::nullopt},
        {"config.tmp.1-2-", std::nullopt},
        {"config.tmp.1-2-3.bak", std::nullopt},
        {"config.tmp.1--3", std::nullopt},
        {"config.tmp.1-2-18446744073709551616", std::nullopt},  // beyond 64 bits
        {"rapor.txt.4242-0.tmp", std::nullopt},                 // the page's text files name theirs otherwise
        {"config.json", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_atomic_temp_name(c.name);
        EXPECT_EQ(parsed ? std::optional<std::uint64_t>(parsed->pid) : std::nullopt, c.pid) << c.name;
    }
    const auto made = parse_atomic_temp_name(atomic_temp_path(dir / "usage-queue.json", "5-6-7").filename().string());
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->nanos, 5u);
    EXPECT_EQ(made->pid, 6u);
    EXPECT_EQ(made->sequence, 7u);
}

TEST_F(AtomicFileTest, ProcessIsRunningTellsAnEndedChildFromALiveOne) {
    EXPECT_TRUE(process_is_running(static_cast<std::uint64_t>(::getpid())));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(process_is_running(static_cast<std::uint64_t>(child)));
    for (const std::uint64_t never : {std::uint64_t{0}, std::uint64_t{1} << 40}) {
        EXPECT_FALSE(process_is_running(never)) << never;
    }
}

TEST_F(AtomicFileTest, StaleTemporariesAreRemovedAndWorkInProgressIsKept) {
    constexpr std::uint64_t running_pid = 100, ended_pid = 200;
    const auto touch = [](const fs::path& p, std::chrono::seconds age) {
        std::ofstream(p) << "içerik";
        fs::last_write_time(p, fs::file_time_type::clock::now() - age);
    };
    using std::chrono::minutes;
    touch(dir / "config.tmp.1-200-0", minutes(0));                     // writer ended: removed
    touch(dir / ".master-u1.tmp.1-200-1", minutes(0));                 // a key's, writer ended: removed
    touch(dir / "usage-queue.tmp.1-100-0", minutes(59));               // writer running, recent: kept
    touch(dir / "install-secret.tmp.1-100-1", minutes(61));            // writer id running but an hour old: removed
    touch(dir / "config.json", minutes(120));                          // not a temporary
    touch(dir / "notlar.tmp.txt", minutes(120));                       // not this naming
    fs::create_directory(dir / "klasor.tmp.1-200-2");                  // a folder with the name: not ours
    fs::create_symlink(dir / "config.json", dir / "bag.tmp.1-200-3");  // a link with the name: not ours
    fs::create_directory(dir / "users");
    touch(dir / "users" / "config.tmp.1-200-4", minutes(120));  // below the folder: not looked at

    const StaleTempOptions options{.is_running = [](std::uint64_t pid) { return pid == running_pid; }};
    static_assert(ended_pid != running_pid);
    EXPECT_EQ(remove_stale_atomic_temps(dir, options), 3u);
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"usage-queue.tmp.1-100-0", "config.json", "notlar.tmp.txt",
                                                    "klasor.tmp.1-200-2", "bag.tmp.1-200-3", "users"}));
    EXPECT_TRUE(fs::exists(dir / "users" / "config.tmp.1-200-4"));
    EXPECT_EQ(remove_stale_atomic_temps(dir / "yok", options), 0u) << "a missing folder is nothing to do";
}

// The sweep through a folder's tree: each level down to the one asked for, never through a link, never further.
TEST_F(AtomicFileTest, StaleTemporariesBelowAFolderAreRemovedDownToTheLevelsAsked) {
    const StaleTempOptions options{.is_running = [](std::uint64_t pid) { return pid == 100; }};
    const fs::path outside = dir / "disari";
    for (std::size_t levels : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        const fs::path root = dir / ("kok" + std::to_string(levels));
        const std::vector<fs::path> by_level = {root, root / "a", root / "a" / "b", root / "a" / "b" / "c",
                                                root / "a" / "b" / "c" / "d"};
        for (const fs::path& folder : by_level) {
            fs::create_directories(folder);
            std::ofstream(folder / "notes.tmp.1-200-0") << "yarim";  // writer gone
            std::ofstream(folder / "notes.tmp.1-100-0") << "yarim";  // writer running
        }
        fs::create_directories(outside / "x");
        std::ofstream(outside / "x" / "config.tmp.1-200-0") << "yarim";
        fs::create_directory_symlink(outside / "x", root / "a" / "bag");  // a link to a folder: not followed

        EXPECT_EQ(remove_stale_atomic_temps_below(root, levels, options), levels + 1) << levels;
        for (std::size_t level = 0; level < by_level.size(); ++level) {
            EXPECT_EQ(fs::exists(by_level[level] / "notes.tmp.1-200-0"), level > levels) << levels << " " << level;
            EXPECT_TRUE(fs::exists(by_level[level] / "notes.tmp.1-100-0")) << levels << " " << level;
        }
        EXPECT_TRUE(fs::exists(outside / "x" / "config.tmp.1-200-0")) << levels;
    }
    EXPECT_EQ(remove_stale_atomic_temps_below(dir / "yok", 5, options), 0u);
}

// A file created once and never over anything: written whole when the name is free; otherwise nothing is written,
// whatever stands there (a file, a folder, a link, a link to nowhere), and no temporary is left.
TEST_F(AtomicFileTest, ANewFileIsWrittenOnlyWhereNothingStands) {
    const std::string_view text = "yeni";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto written = write_new_file_atomic(dir / "alt" / "yeni.json", bytes);
    ASSERT_TRUE(written.has_value()) << written.error().message();
    EXPECT_TRUE(*written);
    EXPECT_EQ(read(dir / "alt" / "yeni.json"), "yeni");

    std::ofstream(dir / "dosya") << "eski";
    fs::create_directory(dir / "klasor");
    fs::create_symlink(dir / "dosya", dir / "bag");
    fs::create_symlink(dir / "yok", dir / "kopuk");
    for (const char* taken : {"dosya", "klasor", "bag", "kopuk"}) {
        auto again = write_new_file_atomic(dir / taken, bytes);
        ASSERT_TRUE(again.has_value()) << taken << ": " << again.error().message();
        EXPECT_FALSE(*again) << taken;
    }
    EXPECT_EQ(read(dir / "dosya"), "eski");
    EXPECT_FALSE(fs::exists(dir / "yok")) << "a link to nowhere is not written through";
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"alt", "dosya", "klasor", "bag", "kopuk"}));
}

// The program's end waits for a write under way and lets none begin after it: the writer is held inside its write
// (the file-size limit's signal waits on a pipe), the end waits for it in vain, and once it has finished the end has
// nothing left to wait for; a write asked for after the end begins only when writes are resumed. In a child
// process, whose limits and writes are its own.
TEST_F(AtomicFileTest, TheEndWaitsForAWriteUnderWayAndHoldsTheNextOneBack) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static int release[2];
        if (::pipe(release) != 0) ::_exit(10);
        struct sigaction wait_for_release {};
        wait_for_release.sa_handler = [](int) {
            char byte = 0;
            (void)::read(release[0], &byte, 1);
        };
        const rlimit limit{16, 16};
        if (::sigaction(SIGXFSZ, &wait_for_release, nullptr) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(11);
        std::thread under_way([&] { (void)write_file_atomic(dir / "kayit.json", std::string(64, 'x')); });
        const auto limit_at = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (names_in(dir).empty()) {
            if (std::chrono::steady_clock::now() > limit_at) ::_exit(12);
        }
        if (end_atomic_writes(std::chrono::milliseconds(100))) ::_exit(13);  // it did not wait for the write
        std::atomic<bool> later_done{false};
        std::thread later([&] {
            (void)write_file_atomic(dir / "sonra.json", std::string_view("1"));
            later_done = true;
        });
        // Released: the write fails at the limit, its temporary removed; the signal's second coming passes at once.
        if (::write(release[1], "xx", 2) != 2) ::_exit(14);
        under_way.join();
        if (!end_atomic_writes(std::chrono::seconds(10))) ::_exit(15);
        if (!names_in(dir).empty() || later_done) ::_exit(16);
        resume_atomic_writes();
        later.join();
        ::_exit(read(dir / "sonra.json") == "1" ? 0 : 17);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the step the child failed at (see the test)";
}

// A writer killed between creating its temporary and renaming it leaves the temporary behind; the clean-up of a
// later start removes it and the target stays the last whole version.
TEST_F(AtomicFileTest, TemporaryOfAKilledWriterIsRemovedLater) {
    const fs::path target = dir / "config.json";
    ASSERT_TRUE(write_file_atomic(target, std::string_view("v0")).has_value());
    const std::string big(4 << 20, 'x');
    std::size_t left_behind = 0;
    for (int round = 0; round < 20 && left_behind == 0; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) (void)write_file_atomic(target, big);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (const auto& name : names_in(dir)) left_behind += parse_atomic_temp_name(name).has_value() ? 1 : 0;
    }
    ASSERT_GT(left_behind, 0u) << "no kill landed inside a write in 20 tries";
    const std::string content = read(target);
    EXPECT_TRUE(content == "v0" || content == big) << "the target is one whole version";

    EXPECT_EQ(remove_stale_atomic_temps(dir), left_behind);
    EXPECT_EQ(names_in(dir), std::set<std::string>{"config.json"});
}

}  // namespace
}  // namespace helvo
