// drive.readChannel over the line protocol on the fake desktop: the clipboard-history guard, and the export-file
// wait on a temporary folder, found and ended by a drive.stop line, without touching the drive's record.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fake_agent.h"

namespace {

using namespace fake_agent_test;
namespace fs = std::filesystem;

struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "helvo-export-e2e-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const json note_edit = {{"className", "TEdit"}, {"controlType", "Edit"}, {"name", "Not"}};

TEST(ReadChannelE2E, ClipboardHistoryAndTheExportWait) {
    FakeAgent agent(fixture("clipboard_history_on.json"), {"--allow-clipboard"});
    ASSERT_EQ(agent.next()["type"], "agent.ready");
    ASSERT_EQ(agent.request("a", "target.attach", {{"pid", 6500}})["type"], "result");

    EXPECT_EQ(agent.request("h", "drive.readChannel",
                            {{"channel", {{"kind", "clipboardTable"}, {"target", note_edit}}}, {"allowClipboard", true}}),
              (json{{"id", "h"},
                    {"type", "error"},
                    {"payload", error_payload("CLIPBOARD_HISTORY_ON",
                                              "Windows pano geçmişi ya da bulut panosu açık. Kopyalanan içerik "
                                              "geçmişe ya da başka cihaza düşebileceği için pano kullanılmadı.")}}));

    TempFolder folder;
    std::ofstream(folder.path / "liste.CSV") << "a;b\n1;2\n";
    const json found = agent.request(
        "e", "drive.readChannel",
        {{"channel", {{"kind", "exportFile"}, {"dir", folder.path.string()}, {"extensions", {"csv"}}}}});
    ASSERT_EQ(found["type"], "result") << found;
    const json& reply = found["payload"];
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["shape"], (json{{"bytes", 8}, {"extension", "csv"}}));
    EXPECT_EQ(reply["data"], (json{{"confirmations", json::array()}, {"path", (folder.path / "liste.CSV").string()}}));
    EXPECT_GE(reply["elapsedMs"].get<uint64_t>(), 250u);

    // Nothing matching: the stop line reaches the flag while the request loop waits.
    agent.send({{"id", "w"},
                {"type", "drive.readChannel"},
                {"payload", {{"channel", {{"kind", "exportFile"}, {"dir", folder.path.string()}, {"extensions", {"pdf"}}}},
                             {"timeoutMs", 20000}}}});
    agent.send({{"id", "s"}, {"type", "drive.stop"}, {"payload", json::object()}});
    const json stopped = agent.next();
    EXPECT_EQ(stopped["id"], "w");
    EXPECT_EQ(stopped["payload"]["reason"], "STOPPED");
    EXPECT_EQ(stopped["payload"]["system"], true);
    EXPECT_LT(stopped["payload"]["elapsedMs"].get<uint64_t>(), 5000u);
    EXPECT_EQ(agent.next()["id"], "s");

    // The export wait records nothing.
    const json status = agent.request("st", "drive.status")["payload"];
    EXPECT_EQ(status["steps"], 0);
    EXPECT_EQ(status["last"], nullptr);
}

}  // namespace
