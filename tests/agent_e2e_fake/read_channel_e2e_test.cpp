// drive.readChannel over the line protocol on the fake desktop: each channel's main paths and refusals, the user's
// clipboard after a copy, the manual rung and a stop during its wait, the clipboard-history guard, and the
// export-file wait on a temporary folder, found and ended by a drive.stop line, without touching the drive's
// record.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fake_agent.h"

namespace {

using namespace fake_agent_test;
namespace fs = std::filesystem;

const json note_edit = {{"className", "TEdit"}, {"controlType", "Edit"}, {"name", "Not"}};

// Fields, values and grid rows are shown only by the shape of their names, so they are found by class alone.
json evidence(const std::string& class_name, const std::string& control_type, const std::string& name = {}) {
    json e = {{"className", class_name}, {"controlType", control_type}};
    if (!name.empty()) e["name"] = name;
    return e;
}

json value_of(const json& target) { return {{"channel", {{"kind", "valueOf"}, {"target", target}}}}; }

json table(const json& target, json extra = json::object()) {
    json request = {{"channel", {{"kind", "clipboardTable"}, {"target", target}}}, {"allowClipboard", true}};
    request.update(extra);
    return request;
}

json menu_copy(const json& target, json items) {
    return {{"channel", {{"kind", "menuCopy"}, {"target", target}, {"items", std::move(items)}}},
            {"allowClipboard", true}};
}

// The reply's members that do not depend on timing.
json without_timing(json reply) {
    for (const char* key : {"elapsedMs", "phases"}) reply.erase(key);
    return reply;
}

json failure(const std::string& reason, json detail) { return {{"reason", reason}, {"detail", std::move(detail)}}; }

json reason_and_detail(const json& reply) {
    json detail = reply["detail"];
    detail.erase("where");
    return {{"reason", reply["reason"]}, {"detail", detail}};
}

TEST(ReadChannelE2E, ValueOfClipboardTableAndMenuCopyOnTheFakeDesktop) {
    FakeAgent agent(fixture("read_channels.json"), {"--allow-clipboard", "--allow-input"});
    ASSERT_EQ(agent.next()["type"], "agent.ready");
    const json menu_buttons = json::array({{{"form", "#32768"}, {"name", "Kopyala"}},
                                           {{"form", "#32768"}, {"name", "Tümünü Kopyala"}},
                                           {{"form", "#32768"}, {"name", "Özellikler"}}});
    ASSERT_EQ(agent.request("a", "target.attach",
                            {{"pid", 8100}, {"appProfile", {{"allowedButtons", menu_buttons}}}})["type"],
              "result");
    int n = 0;
    const auto read = [&](const json& payload) {
        const json line = agent.request("c" + std::to_string(++n), "drive.readChannel", payload);
        EXPECT_EQ(line["type"], "result") << line;
        return line["payload"];
    };

    // valueOf: the Value pattern, then the window text, then nothing to read.
    EXPECT_EQ(without_timing(read(value_of(evidence("TEdit", "Edit")))),
              (json{{"ok", true},
                    {"channel", "valueOf"},
                    {"rung", 1},
                    {"method", "uia.value"},
                    {"shape", {{"length", 4}}},
                    {"interruptions", json::array()},
                    {"data", {{"value", "1001"}, {"confirmations", json::array()}}}}));
    json other_screen = value_of(evidence("TEdit", "Edit"));
    other_screen["state"] = "baska-ekran";
    const json precondition = read(other_screen);
    EXPECT_EQ(precondition["reason"], "UNEXPECTED_STATE");
    EXPECT_EQ(precondition["detail"]["why"], "precondition");
    const json gettext = read(value_of(evidence("TNotEdit", "Edit")));
    EXPECT_EQ(gettext["rung"], 2);
    EXPECT_EQ(gettext["method"], "message.gettext");
    EXPECT_EQ(gettext["data"]["value"], "Kontrol");
    const json no_path = read(value_of(evidence("TLabel", "Text")));
    EXPECT_EQ(no_path["ok"], false);
    EXPECT_EQ(no_path["detail"]["why"], "no-value-path");
    // A careful channel that failed after its where phase tells where the target stood, twice.
    EXPECT_EQ(no_path["detail"]["where"]["window"], "TAnaForm");
    EXPECT_EQ(no_path["where"], no_path["detail"]["where"]);
    EXPECT_EQ(no_path["attempts"], json::array());
    EXPECT_EQ(no_path["data"], (json{{"confirmations", json::array()}}));

    // clipboardTable by WM_COPY; the user's clipboard is back afterwards.
    const json copied = read(table(evidence("TGrid", "DataGrid")));
    EXPECT_EQ(
        without_timing(copied),
        (json{{"ok", true},
              {"channel", "clipboardTable"},
              {"rung", 2},
              {"method", "message.copy"},
              {"restored", true},
              {"shape", {{"length", 35}, {"rows", 2}, {"columns", 2}}},
              {"interruptions", json::array()},
              {"data", {{"text", "Protokol\tAd Soyad\n1001\tAyşe Yılmaz\n"}, {"confirmations", json::array()}}}}));
    // The user had copied from the application itself, so the shape read may show that text's header.
    const json shape = agent.request("sh", "clipboardShape", {{"allowClipboard", true}})["payload"];
    EXPECT_EQ(shape["owner"], "target");
    EXPECT_EQ(shape["header"], (json{"kullanıcının metni"}));

    // A click on a list row first (posted), then Ctrl+C alone by real keys.
    const json row = evidence("TListeSatir", "ListItem");
    const json clicked =
        read(table(row, {{"channel", {{"kind", "clipboardTable"}, {"target", row}, {"click", json::object()}}},
                         {"allowInput", true}}));
    EXPECT_EQ(clicked["rung"], 3);
    EXPECT_EQ(clicked["method"], "input.keys");
    EXPECT_EQ(clicked["click"], (json{{"method", "message.mouse"}, {"rung", 2}}));
    EXPECT_EQ(clicked["data"]["text"], "Hb\t13,2\n");

    // Real keys refused by the request.
    EXPECT_EQ(reason_and_detail(read(table(row, {{"ladder", {3}}}))),
              failure("INPUT_NOT_ALLOWED", {{"inputBlockedBy", "request"}}));

    // Another program writes the clipboard while the copy is awaited: its content stays.
    EXPECT_EQ(reason_and_detail(read(table(evidence("TRandevuGrid", "DataGrid"), {{"ladder", {2}}}))),
              failure("CLIPBOARD_CHANGED", json::object()));
    const json other = agent.request("sh2", "clipboardShape", {{"allowClipboard", true}})["payload"];
    EXPECT_EQ(other["owner"], "other");
    EXPECT_EQ(other["sequence"], shape["sequence"].get<int>() + 3);  // the Ctrl+C copy, its restore, the other write

    // menuCopy: two items, each from a freshly opened context menu; the clipboard is read after the second.
    const json name_edit = evidence("THastaAdi", "Edit");
    const json menu = read(menu_copy(name_edit, {"Kopyala", "Tümünü Kopyala"}));
    EXPECT_EQ(without_timing(menu),
              (json{{"ok", true},
                    {"channel", "menuCopy"},
                    {"method", "context-menu"},
                    {"restored", true},
                    {"shape", {{"length", 16}, {"rows", 1}, {"columns", 2}}},
                    {"interruptions", json::array()},
                    {"data", {{"text", "Ayşe Yılmaz\t1001"}, {"confirmations", json::array()}}}}));
    EXPECT_EQ(reason_and_detail(read(menu_copy(evidence("TAciklama", "Edit"), {"Kopyala"}))),
              failure("NOT_ARRIVED", {{"why", "menu-not-opened"}}));
    EXPECT_EQ(reason_and_detail(read(menu_copy(evidence("TButton", "Button", "Kaydı Sil"), {"Kopyala"}))),
              failure("FORBIDDEN_TARGET", {{"why", "forbidden-name"}}));
    // Last: the item that cannot be invoked leaves its menu open.
    EXPECT_EQ(reason_and_detail(read(menu_copy(name_edit, {"Özellikler"}))),
              failure("ACTION_FAILED", {{"why", "menu-item-not-invokable"}}));

    // The latest channel's summary is the drive's last outcome.
    const json status = agent.request("st", "drive.status")["payload"];
    EXPECT_EQ(status["last"], (json{{"ok", false}, {"reason", "ACTION_FAILED"}, {"rung", nullptr}}));
    EXPECT_EQ(status["steps"], n);
}

TEST(ReadChannelE2E, TheManualRungAndAStopDuringItsWait) {
    FakeAgent agent(fixture("read_channel_manual.json"), {"--allow-clipboard"});
    ASSERT_EQ(agent.next()["type"], "agent.ready");
    ASSERT_EQ(agent.request("a", "target.attach", {{"pid", 8200}})["type"], "result");
    const json report = evidence("TRaporPanel", "Pane");

    // The fixture's user copies 300 ms after the first tree read.
    agent.send({{"id", "m"},
                {"type", "drive.readChannel"},
                {"payload", table(report, {{"ladder", {4}}, {"instruction", "Raporu kopyalayın."}})}});
    EXPECT_EQ(agent.next(),
              (json{{"id", nullptr},
                    {"type", "drive.manual"},
                    {"payload",
                     {{"instruction", "Raporu kopyalayın."},
                      {"target", {{"className", "TRaporPanel"}, {"controlType", "Pane"}, {"name", nullptr}}},
                      {"timeoutMs", 120000},
                      {"waitsFor", "clipboard"}}}}));
    const json manual = agent.next()["payload"];
    EXPECT_EQ(manual["rung"], 4);
    EXPECT_EQ(manual["method"], "manual");
    EXPECT_EQ(manual["restored"], true);
    EXPECT_EQ(manual["data"]["text"], "Tahlil\tSonuç\nHb\t13,2\n");

    // Real keys refused by the launch flag.
    EXPECT_EQ(reason_and_detail(agent.request("k", "drive.readChannel",
                                              table(report, {{"ladder", {3}}, {"allowInput", true}}))["payload"]),
              failure("INPUT_NOT_ALLOWED", {{"inputBlockedBy", "launch-flag"}}));

    // Nobody copies: the stop line ends the wait.
    agent.send({{"id", "w"}, {"type", "drive.readChannel"}, {"payload", table(report, {{"ladder", {4}}})}});
    EXPECT_EQ(agent.next()["type"], "drive.manual");
    agent.send({{"id", "s"}, {"type", "drive.stop"}, {"payload", json::object()}});
    std::optional<json> stopped;
    for (int i = 0; i < 2; ++i) {
        const json line = agent.next();
        if (line["id"] == "w") stopped = line["payload"];
    }
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ((*stopped)["reason"], "STOPPED");
    EXPECT_EQ(agent.request("sh", "clipboardShape", {{"allowClipboard", true}})["payload"]["header"],
              (json{"kullanıcının metni"}));
}

TEST(ReadChannelE2E, ClipboardHistoryAndTheExportWait) {
    FakeAgent agent(fixture("clipboard_history_on.json"), {"--allow-clipboard"});
    ASSERT_EQ(agent.next()["type"], "agent.ready");
    ASSERT_EQ(agent.request("a", "target.attach", {{"pid", 6500}})["type"], "result");

    EXPECT_EQ(
        agent.request("h", "drive.readChannel",
                      {{"channel", {{"kind", "clipboardTable"}, {"target", note_edit}}}, {"allowClipboard", true}}),
        (json{{"id", "h"},
              {"type", "error"},
              {"payload", error_payload("CLIPBOARD_HISTORY_ON",
                                        "Windows pano geçmişi ya da bulut panosu açık. Kopyalanan içerik "
                                        "geçmişe ya da başka cihaza düşebileceği için pano kullanılmadı.")}}));

    TempFolder folder;
    std::ofstream(folder.path / "liste.CSV") << "a;b\n1;2\n";
    const json found =
        agent.request("e", "drive.readChannel",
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
                {"payload",
                 {{"channel", {{"kind", "exportFile"}, {"dir", folder.path.string()}, {"extensions", {"pdf"}}}},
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
