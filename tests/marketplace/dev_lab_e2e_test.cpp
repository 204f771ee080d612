// The developer lab end to end: helvo-bridge with the stand-in engine, a package installed from a working folder,
// the engine restarted and listing it, its runs in the run list and the lab, its checkpoint, a refused and a failed
// reinstall that leave it as it was, and its removal.

#include <chrono>
#include <gtest/gtest.h>

#include "../engine_runs/bridge_session.h"

namespace helvo::e2e {
namespace {

class DevLabE2E : public ::testing::Test {
protected:
    fs::path lab() const { return home_.path() / ".config/helvo/dev-automations"; }
    fs::path work() const { return home_.path() / "calisma"; }
    fs::path outputs() const { return home_.path() / "ciktilar"; }

    int engine_ready_count(BridgeSession& bridge) {
        int n = 0;
        for (const auto& [name, payload] : bridge.events()) n += name == "sidecar:engine_ready";
        return n;
    }

    TempHome home_;
};

TEST_F(DevLabE2E, APackageFromAWorkingFolderComesAndGoesWithTheEngine) {
    write_text(work() / "manifest.json", R"({"dev":true,"id":"lab-paket","name":"Lab Paketi","version":"0.1.0"})");
    write_text(work() / "index.js", "module.exports = {};");
    write_text(work() / ".gitignore", "node_modules\n");
    write_text(work() / ".git/HEAD", "ref: refs/heads/main\n");
    write_text(work() / "node_modules/dep/index.js", "");
    write_text(work() / "lib/yardimci.js", "");
    BridgeSession bridge(home_.path(), {{"HELVO_OUTPUT_ROOT", outputs().string()}});
    ASSERT_TRUE(bridge.wait_engine_ready());

    auto installed = bridge.call("dev_lab_install_package", {{"sourceDir", work().string()}});
    ASSERT_TRUE(installed.ok) << installed.value;
    EXPECT_EQ(installed.value, (json{{"id", "lab-paket"},
                                     {"name", "Lab Paketi"},
                                     {"version", "0.1.0"},
                                     {"description", ""},
                                     {"icon", nullptr},
                                     {"output", nullptr}}));
    EXPECT_TRUE(fs::exists(lab() / "lab-paket/.gitignore"));
    EXPECT_TRUE(fs::exists(lab() / "lab-paket/lib/yardimci.js"));
    EXPECT_FALSE(fs::exists(lab() / "lab-paket/.git"));
    EXPECT_FALSE(fs::exists(lab() / "lab-paket/node_modules"));
    // The answer comes once the restarted engine is ready, and that engine lists the package.
    ASSERT_TRUE(bridge.wait_event("sidecar:restarting").has_value());
    EXPECT_EQ(engine_ready_count(bridge), 2);
    auto listed = bridge.call("automation_list");
    ASSERT_TRUE(listed.ok) << listed.value;
    EXPECT_NE(std::find(listed.value.begin(), listed.value.end(),
                        json{{"id", "lab-paket"}, {"name", "Lab Paketi"}, {"version", "0.1.0"}}),
              listed.value.end())
        << listed.value;
    EXPECT_EQ(bridge.call("dev_lab_list_packages").value, json::array({installed.value}));

    // A run of the package and its checkpoint, as the engine would leave them.
    write_text(outputs() / "lab-paket/2026-03-04T10-20-30-456Z__a/_meta.json", R"({"adim":2})");
    write_text(outputs() / "lab-paket/2026-03-04T10-20-30-456Z__a/rapor.pdf", "pdf");
    // The checkpoint a run of the signed-in developer left: the record of whose run it was is written before the
    // run, the checkpoint after it.
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "gelistirici"}}).ok);
    const fs::path state = home_.path() / ".config/helvo/dev-state/lab-paket";
    write_text(state / ".kosu-sahibi.json", R"({"runUserId":"gelistirici","checkpoints":{}})");
    write_text(state / "checkpoint.json", R"({"adim":2})");
    fs::last_write_time(state / "checkpoint.json",
                        fs::last_write_time(state / ".kosu-sahibi.json") + std::chrono::milliseconds(1));
    auto runs = bridge.call("dev_lab_list_runs", {{"packageId", "lab-paket"}});
    ASSERT_TRUE(runs.ok) << runs.value;
    ASSERT_EQ(runs.value.size(), 1u) << runs.value;
    EXPECT_EQ(runs.value[0]["meta"], (json{{"adim", 2}}));
    EXPECT_EQ(runs.value[0]["files"], (json{"_meta.json", "rapor.pdf"}));
    auto run_list = bridge.call("artifact_run_list");
    ASSERT_TRUE(run_list.ok) << run_list.value;
    ASSERT_EQ(run_list.value.size(), 1u) << run_list.value;
    EXPECT_EQ(run_list.value[0]["startedAt"], "2026-03-04T10:20:30.456+00:00");
    EXPECT_EQ(run_list.value[0]["dev"], true);
    EXPECT_EQ(bridge.call("dev_lab_get_checkpoint", {{"packageId", "lab-paket"}}).value, (json{{"adim", 2}}));

    // Refused before anything changes; a copy that fails keeps the installed package.
    write_text(work() / "manifest.json", R"({"dev":"true","id":"lab-paket","name":"Yeni"})");
    auto refused = bridge.call("dev_lab_install_package", {{"sourceDir", work().string()}});
    EXPECT_EQ(refused.value, "Dev Lab paketinde manifest.dev: true zorunludur.");
    fs::remove(work() / "index.js");
    refused = bridge.call("dev_lab_install_package", {{"sourceDir", work().string()}});
    EXPECT_EQ(refused.value, "Seçilen klasörde index.js bulunamadı.");
    write_text(work() / "index.js", "module.exports = { yeni: true };");
    write_text(work() / "manifest.json", R"({"dev":true,"id":"lab-paket","name":"Yeni"})");
    fs::create_symlink(work() / "yok.js", work() / "kirik.js");
    auto failed = bridge.call("dev_lab_install_package", {{"sourceDir", work().string()}});
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.value.get<std::string>().starts_with("Kopyalama başarısız: ")) << failed.value;
    EXPECT_EQ(read_text(lab() / "lab-paket/index.js"), "module.exports = {};");
    EXPECT_EQ(bridge.call("dev_lab_list_packages").value, json::array({installed.value}));
    EXPECT_EQ(engine_ready_count(bridge), 2) << "the engine is not told of a failed install";

    auto removed = bridge.call("dev_lab_remove_package", {{"id", "lab-paket"}});
    EXPECT_TRUE(removed.ok) << removed.value;
    EXPECT_FALSE(fs::exists(lab() / "lab-paket"));
    EXPECT_EQ(bridge.call("dev_lab_list_packages").value, json::array());
    EXPECT_EQ(bridge.call("dev_lab_remove_package", {{"id", "lab-paket"}}).value, "Paket bulunamadı: lab-paket");
    EXPECT_EQ(bridge.finish(), 0);
}

}  // namespace
}  // namespace helvo::e2e
