// The start-up's sweep of the temporaries that writers left when they ended between making one and renaming it:
// every place the program keeps files in, the cheap ones at every start and all of them after a crash, and a writer
// killed while it set a colleague's resume point aside.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/packages/checkpoint_owners.h"
#include "startup_env.h"

namespace helvo::testing {
namespace {

namespace packages = services::packages;

const std::string gone = "999999999";  // beyond any process id this system hands out

// A temporary of write_file_atomic for a file of stem `stem`, by the writer `pid`.
std::string temporary(const std::string& stem, const std::string& pid) {
    return stem + ".tmp.1700000000000000000-" + pid + "-0";
}

// The temporaries of write_file_atomic directly in `folder` whose writer was `pid`.
std::vector<fs::path> temporaries_of(const fs::path& folder, pid_t pid) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = parse_atomic_temp_name(it->path().filename().string());
        if (name && name->pid == static_cast<std::uint64_t>(pid)) found.push_back(it->path());
    }
    return found;
}

class StaleTemporaries : public StartupEnv {
protected:
    void SetUp() override {
        StartupEnv::SetUp();
        save_env("HOME", (root_ / "home").string());
        save_env("HELVO_OUTPUT_ROOT", (root_ / "outputs").string());
        save_env("TMPDIR", (root_ / "tmp").string());
        fs::create_directories(root_ / "tmp");
    }
    fs::path data() const { return root_ / "data"; }
    fs::path state(const std::string& automation) const { return root_ / "home/.config/helvo/dev-state" / automation; }
    fs::path run_folder() const { return root_ / "outputs/hematoloji-vizit/2024-01-01_0800_r1"; }
};

// Every kind of folder the program writes files in, each with a temporary of a writer that is gone: the few folders
// of the device, the users' and the automations' state at every start; after a run that left the crash marker also
// the patient folders, whatever a migration copied at any depth and the run folders. A running writer's temporary
// stays, and so does what lies below a run folder (the engine's output).
TEST_F(StaleTemporaries, EveryPlaceIsSweptAtEveryStartOrAfterACrash) {
    struct Planted {
        fs::path path;
        bool every_start;  // removed at every start
        bool after_crash;  // removed at a start after a crash
    };
    const std::string live = std::to_string(::getpid());
    const std::vector<Planted> planted = {
        {helvo_dir() / temporary("config", gone), true, true},
        {credentials() / temporary(".master-ayse", gone), true, true},
        {helvo_dir() / "logs" / temporary("helvo", gone), true, true},
        {data() / temporary("hbys-eski-parolalar", gone), true, true},
        {data() / "users/ayse" / temporary("alarm-rules", gone), true, true},
        {state("hematoloji-vizit") / temporary(".kosu-sahibi", gone), true, true},
        {state("hematoloji-vizit") / ".kullanicilar/ayse" / temporary("checkpoint", gone), true, true},
        {data() / "patients/p1" / temporary("notes", gone), false, true},
        {data() / "users/ayse/patients/p1" / temporary("notes", gone), false, true},
        {data() / "users/ayse/runs/r1/hastalar/p1/vizit" / temporary("kayit", gone), false, true},
        {data() / "users/ayse/.index" / temporary("hastalar", gone), false, true},
        {run_folder() / temporary(".durdurma", gone), false, true},
        {state("hematoloji-vizit") / temporary(".kosu-sahibi", live), false, false},
        {data() / "users/ayse/patients/p1" / temporary("notes", live), false, false},
        {run_folder() / "hasta-1" / temporary("rapor", gone), false, false},
    };
    for (const bool crashed : {false, true}) {
        for (const Planted& p : planted) write_text(p.path, "yarim");
        std::error_code ignored;
        fs::remove(marker(), ignored);
        if (crashed) write_text(marker(), "");
        std::size_t expected = 0;
        for (const Planted& p : planted) expected += crashed ? p.after_crash : p.every_start;

        EXPECT_EQ(remove_stale_temporaries(), expected) << (crashed ? "after a crash" : "at a start");
        for (const Planted& p : planted) {
            EXPECT_EQ(fs::exists(p.path), !(crashed ? p.after_crash : p.every_start))
                << (crashed ? "after a crash: " : "at a start: ") << fs::relative(p.path, root_);
        }
    }
}

// Ayşe's run left her resume point in the automation's state folder; Mehmet's run is about to be sent, so hers is
// set aside and the record of whose each one is written anew. The writer is stopped inside that write, at a known
// point, and killed (kill -9): its temporary stays beside the record, as one kill in ten left it for good. The
// next start removes it, with or without the crash marker, and Ayşe's resume point is still hers.
TEST_F(StaleTemporaries, AWriterKilledWhileSettingAColleaguesResumePointAsideLeavesNothingForTheNextStart) {
    const fs::path state_dir = state("hematoloji-vizit");
    ASSERT_TRUE(packages::note_checkpoint_run(state_dir, "ayse").has_value());
    const fs::path checkpoint = state_dir / "checkpoint.json";
    write_text(checkpoint, R"({"hasta":3})");
    // written by her run, after it began (a coarse file clock could give both the same time)
    fs::last_write_time(
        checkpoint, fs::last_write_time(state_dir / packages::checkpoint_owners_file_name) + std::chrono::seconds(1));

    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // Files may grow to 16 bytes: the record's write passes that, and the writer stops itself right there.
        const rlimit limit{16, 16};
        struct sigaction stop {};
        stop.sa_handler = [](int) { ::raise(SIGSTOP); };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::sigaction(SIGXFSZ, &stop, nullptr) != 0) ::_exit(3);
        (void)packages::note_checkpoint_run(state_dir, "mehmet");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
    if (!WIFSTOPPED(status)) {
        ::kill(writer, SIGKILL);
        FAIL() << "the writer was not stopped inside its write";
    }
    const auto left = temporaries_of(state_dir, writer);
    ASSERT_EQ(left.size(), 1u) << "stopped between making its temporary and renaming it";
    EXPECT_EQ(fs::file_size(left[0]), 16u);
    EXPECT_TRUE(fs::exists(packages::set_aside_folder(state_dir, "ayse") / "checkpoint.json"));
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(temporaries_of(state_dir, writer), left) << "a killed writer leaves its temporary";

    for (const bool crashed : {false, true}) {
        write_text(left[0], "yarim");
        std::error_code ignored;
        fs::remove(marker(), ignored);
        if (crashed) write_text(marker(), "");
        EXPECT_EQ(remove_stale_temporaries(), 1u) << crashed;
        EXPECT_TRUE(temporaries_of(state_dir, writer).empty()) << crashed;
    }
    EXPECT_EQ(packages::checkpoints_of(state_dir, "ayse"),
              std::vector<fs::path>{packages::set_aside_folder(state_dir, "ayse") / "checkpoint.json"});
    EXPECT_TRUE(packages::checkpoints_of(state_dir, "mehmet").empty());
}

}  // namespace
}  // namespace helvo::testing
