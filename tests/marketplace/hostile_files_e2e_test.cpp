// Hostile files through helvo-bridge: paths from the page, a package or a data folder that lead to a named pipe.
// A plain open of a pipe waits until a writer comes, and a synchronous command waiting there holds every later
// call; each of these must be answered at once, and the calls after them as usual.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "../engine_runs/bridge_session.h"

namespace helvo::e2e {
namespace {

void make_pipe(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

class HostileFilesE2E : public ::testing::Test {
protected:
    fs::path config() const { return home_.path() / ".config/helvo"; }
    fs::path outputs() const { return home_.path() / "ciktilar"; }

    TempHome home_;
};

TEST_F(HostileFilesE2E, NamedPipesAreAnsweredAtOnceAndLaterCallsGoOn) {
    const fs::path hlv = home_.path() / "paket.hlv";
    make_pipe(hlv);
    // A package folder whose manifest is a pipe, and a lab folder with a pipe among its files.
    const fs::path work = home_.path() / "calisma";
    make_pipe(work / "manifest.json");
    write_text(work / "index.js", "module.exports = {};");
    const fs::path lab_work = home_.path() / "lab";
    write_text(lab_work / "manifest.json", R"({"dev":true,"id":"lab-paket"})");
    write_text(lab_work / "index.js", "module.exports = {};");
    make_pipe(lab_work / "lib/boru");
    // Files the engine writes, and the note, as pipes.
    const fs::path run = outputs() / "lab-paket/2026-03-04T10-20-30-456Z__a";
    make_pipe(run / "_run.json");
    make_pipe(run / "_meta.json");
    make_pipe(config() / "dev-state/lab-paket/checkpoint.json");
    make_pipe(config() / "data/users/u-boru/patients/p1/notes.md");

    BridgeSession bridge(home_.path(), {{"HELVO_OUTPUT_ROOT", outputs().string()}});
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-boru"}}).ok);
    const std::string not_a_file = "Invalid argument (os error 22)";
    struct Call {
        std::string cmd;
        json args;
        bool ok;
        json value;
    };
    const std::vector<Call> calls = {
        {"automation_install_hlv", {{"hlvPath", hlv.string()}}, false, "Paket okunamadı: " + not_a_file},
        {"automation_install", {{"sourceDir", work.string()}}, false, not_a_file},
        {"dev_lab_install_package", {{"sourceDir", work.string()}}, false, not_a_file},
        {"dev_lab_install_package",
         {{"sourceDir", lab_work.string()}},
         false,
         "Kopyalama başarısız: the source path is neither a regular file nor a symlink to a regular file"},
        // a checkpoint no run of the signed-in user wrote is nobody's: not opened at all
        {"dev_lab_get_checkpoint", {{"packageId", "lab-paket"}}, true, nullptr},
        {"note_read", {{"patientId", "p1"}}, false, "dosya açılamadı: geçersiz dosya (hata 22)"},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.cmd + " " + call.args.dump());
        const Answer answer = bridge.call(call.cmd, call.args);
        EXPECT_EQ(answer.ok, call.ok);
        EXPECT_EQ(answer.value, call.value);
    }

    // Listings read the pipes as files that do not read.
    auto runs = bridge.call("dev_lab_list_runs", {{"packageId", "lab-paket"}});
    ASSERT_TRUE(runs.ok) << runs.value;
    ASSERT_EQ(runs.value.size(), 1u) << runs.value;
    EXPECT_EQ(runs.value[0]["meta"], nullptr);
    auto run_list = bridge.call("artifact_run_list");
    ASSERT_TRUE(run_list.ok) << run_list.value;
    ASSERT_EQ(run_list.value.size(), 1u) << run_list.value;
    EXPECT_EQ(run_list.value[0]["runId"], "2026-03-04T10-20-30-456Z__a");

    auto identity = bridge.call("client_identity", {{"userId", "u-boru"}});
    EXPECT_TRUE(identity.ok) << identity.value;
    EXPECT_FALSE(fs::exists(config() / "automations")) << "nothing was installed";
    EXPECT_FALSE(fs::exists(config() / "dev-automations/lab-paket"));
    EXPECT_EQ(bridge.finish(), 0);
}

}  // namespace
}  // namespace helvo::e2e
