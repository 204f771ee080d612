// Observation sessions on the built agent over scripted fake desktops: a session recording to a new file (the
// header first, the same numbered events in the file and on the stream, the count in the stop reply), enriched
// focus and click events, a click outside every window counted as dropped, a masked mark, the refusals of an
// existing file and of a second start, and the target's exit ending the session.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fake_agent.h"

namespace {

using namespace fake_agent_test;
namespace fs = std::filesystem;

std::vector<json> read_lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<json> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(json::parse(line));
    return lines;
}

// Event lines until one of `type` arrives (that one included).
std::vector<json> events_until(FakeAgent& agent, const std::string& type) {
    std::vector<json> events;
    for (;;) {
        json line = agent.next();
        if (line.is_null()) return events;
        events.push_back(line);
        if (line["type"] == type) return events;
    }
}

TEST(ObserveE2E, ASessionRecordsEnrichedEventsToANewFileAndTheStream) {
    TempFolder folder;
    const fs::path record = folder / "oturum.jsonl";
    FakeAgent agent(fixture("observe_session.json"));
    ASSERT_EQ(agent.next()["type"], "agent.ready");
    const json started = agent.request("1", "observe.start",
                                       {{"target", {{"pid", 7100}}}, {"options", {{"recordPath", record.string()}}}});
    ASSERT_EQ(started["type"], "result") << started;
    const json& reply = started["payload"];
    EXPECT_EQ(reply["observing"], true);
    EXPECT_EQ(reply["pid"], 7100);
    EXPECT_EQ(reply["record"], true);
    EXPECT_EQ(reply["settleMs"], 300);
    EXPECT_EQ(reply["skeleton"], true);
    EXPECT_TRUE(reply.contains("elevated"));
    EXPECT_GT(reply["startedAtMs"].get<uint64_t>(), 0u);

    // Focus on the edit, the click on the button, the outside click dropped, then one settled skeleton.
    std::vector<json> stream = events_until(agent, "skeleton");
    ASSERT_EQ(stream.size(), 3u);
    const json focus = stream[0]["payload"];
    EXPECT_EQ(stream[0]["type"], "focus.changed");
    EXPECT_EQ(focus["enrichment"], "ok");
    EXPECT_EQ(focus["element"]["className"], "HbysEdit");
    EXPECT_EQ(focus["element"]["controlType"], "Edit");
    EXPECT_EQ(focus["path"], json::parse(R"([{"className":"HbysMainFrame","controlType":"Window"}])"));
    EXPECT_EQ(focus["seq"], 1);
    const json click = stream[1]["payload"];
    EXPECT_EQ(stream[1]["type"], "click");
    EXPECT_EQ(click["button"], "left");
    EXPECT_EQ(click["className"], "HbysButton");
    EXPECT_EQ(click["windowClass"], "HbysMainFrame");
    EXPECT_EQ(click["enrichment"], "ok");
    EXPECT_EQ(click["element"]["name"], "Tamam");
    EXPECT_EQ(click["element"]["controlType"], "Button");
    EXPECT_EQ(click["path"], json::parse(R"([{"className":"HbysMainFrame","controlType":"Window"}])"));
    EXPECT_EQ(click["pos"], json::parse(R"({"x":0.8,"y":0.908})"));
    EXPECT_EQ(click["seq"], 2);
    EXPECT_LE(focus["t"].get<uint64_t>(), click["t"].get<uint64_t>());
    const json skeleton = stream[2]["payload"];
    EXPECT_EQ(skeleton["settled"], true);
    EXPECT_EQ(skeleton["root"]["className"], "HbysMainFrame");
    EXPECT_EQ(skeleton["nodeCount"], 3);
    EXPECT_EQ(skeleton["seq"], 3);
    // At least the quiet time after the last tree change at 100 ms.
    EXPECT_GE(skeleton["t"].get<uint64_t>(), 400u);

    // A mark is written before the stop reply, its digits and date masked. The pump may write it before or after
    // the mark's own reply.
    agent.send({{"id", "2"}, {"type", "observe.mark"}, {"payload", {{"label", "Hasta 12345678 kaydı 12.03.2024"}}}});
    agent.send({{"id", "3"}, {"type", "observe.stop"}});
    std::vector<json> rest = {agent.next(), agent.next(), agent.next()};
    json mark;
    for (const json& line : rest) {
        if (line["id"] == "2") {
            EXPECT_EQ(line["payload"], json({{"queued", true}}));
        }
        if (line["type"] == "mark") mark = line;
    }
    ASSERT_FALSE(mark.is_null());
    EXPECT_EQ(mark["payload"]["label"], "Hasta [sayı:8] kaydı [tarih]");
    EXPECT_EQ(mark["payload"]["seq"], 4);
    const json stopped = rest[2];
    EXPECT_EQ(stopped["id"], "3");
    EXPECT_EQ(stopped["payload"], json::parse(R"({"dropped":1,"events":4,"stopped":true,"targetGone":false})"));
    stream.push_back(mark);

    // The file: the header, then each event as on the stream with its type.
    const std::vector<json> lines = read_lines(record);
    ASSERT_EQ(lines.size(), 5u);
    const json& header = lines[0];
    EXPECT_EQ(header["type"], "record.header");
    EXPECT_EQ(header["agent"], "helvo-desktop-agent");
    EXPECT_EQ(header["pid"], 7100);
    EXPECT_EQ(header["process"], "hbys.exe");
    EXPECT_EQ(header["protocol"], 1);
    EXPECT_EQ(header["seq"], 0);
    EXPECT_EQ(header["t"], 0);
    EXPECT_EQ(header["settleMs"], 300);
    EXPECT_EQ(header["version"], "0.1.0");
    EXPECT_TRUE(header["startedAtMs"].is_number_unsigned());
    for (std::size_t i = 0; i < stream.size(); ++i) {
        json expected = stream[i]["payload"];
        expected["type"] = stream[i]["type"];
        EXPECT_EQ(lines[i + 1], expected) << i;
    }
    // The header's keys come in byte order, as every object the agent writes.
    std::ifstream in(record);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(
        first.rfind(
            R"({"agent":"helvo-desktop-agent","pid":7100,"process":"hbys.exe","protocol":1,"seq":0,"settleMs":300,"startedAtMs":)",
            0),
        0u)
        << first;

    agent.close_input();
    EXPECT_EQ(agent.exit_code(), 0);
}

TEST(ObserveE2E, AnExistingFileAndASecondStartAreRefused) {
    TempFolder folder;
    const fs::path existing = folder / "var.jsonl";
    { std::ofstream(existing) << "eski\n"; }
    FakeAgent agent(fixture("observe_session.json"));
    ASSERT_EQ(agent.next()["type"], "agent.ready");
    ASSERT_EQ(agent.request("1", "target.attach", {{"pid", 7100}})["type"], "result");
    EXPECT_EQ(agent.request("2", "observe.start", {{"options", {{"recordPath", existing.string()}}}})["payload"],
              error_payload("BAD_REQUEST", "Kayıt dosyası zaten var; yeni bir dosya adı verilmeli."));
    std::ifstream in(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "eski\n");
    // A link to a file that does not exist yet is refused too, and nothing is made behind it.
    const fs::path link = folder / "baglanti.jsonl";
    fs::create_symlink(folder / "hedef.jsonl", link);
    EXPECT_EQ(agent.request("3", "observe.start", {{"options", {{"recordPath", link.string()}}}})["payload"]["code"],
              "BAD_REQUEST");
    EXPECT_FALSE(fs::exists(folder / "hedef.jsonl"));
    EXPECT_EQ(agent.request("4", "observe.start", {{"options", {{"recordPath", "goreli.jsonl"}}}})["payload"],
              error_payload("BAD_REQUEST", "recordPath mutlak bir dosya yolu olmalı."));
    // A NUL would cut the path at the system call: the file would land at ".../kes", outside what was asked.
    const std::string cut = (folder / "kes").string();
    EXPECT_EQ(
        agent.request("4n", "observe.start",
                      {{"options", {{"recordPath", cut + std::string(1, '\0') + "/../../kotu.jsonl"}}}})["payload"],
        error_payload("BAD_REQUEST", "recordPath NUL karakteri içeremez."));
    EXPECT_FALSE(fs::exists(cut));

    const json started = agent.request("5", "observe.start", {{"options", {{"skeleton", false}}}});
    ASSERT_EQ(started["type"], "result") << started;
    EXPECT_EQ(started["payload"]["skeleton"], false);
    EXPECT_EQ(started["payload"]["record"], false);
    EXPECT_FALSE(started["payload"].contains("elevated"));
    // Events may come between the replies; the refusal is the next result or error.
    agent.send({{"id", "6"}, {"type", "observe.start"}});
    json refused = agent.next();
    while (refused["id"].is_null()) refused = agent.next();
    EXPECT_EQ(refused["payload"], error_payload("BAD_REQUEST", "Gözlem zaten açık; önce observe.stop gönderilmeli."));
    agent.send({{"id", "7"}, {"type", "observe.stop"}});
    json stopped = agent.next();
    while (stopped["id"].is_null()) stopped = agent.next();
    EXPECT_EQ(stopped["payload"]["stopped"], true);
    agent.close_input();
    EXPECT_EQ(agent.exit_code(), 0);
}

TEST(ObserveE2E, TheTargetsExitEndsTheSessionAndLaterMarksAreRefused) {
    FakeAgent agent(fixture("scripted_events.json"));
    ASSERT_EQ(agent.next()["type"], "agent.ready");
    ASSERT_EQ(agent.request("1", "target.attach", {{"pid", 4900}})["type"], "result");
    ASSERT_EQ(agent.request("2", "observe.start", {{"options", {{"skeleton", false}}}})["type"], "result");
    const std::vector<json> stream = events_until(agent, "target.gone");
    ASSERT_EQ(stream.size(), 2u);
    EXPECT_EQ(stream[0]["type"], "window.opened");
    EXPECT_EQ(stream[0]["payload"], json::parse(R"({"className":"#32770","hwnd":"0x4D","kind":"dialog","seq":1,
        "t":)" + std::to_string(stream[0]["payload"]["t"].get<uint64_t>()) +
                                                "}"));
    EXPECT_EQ(stream[1]["payload"]["code"], "TARGET_GONE");
    EXPECT_EQ(stream[1]["payload"]["message"], "Hedef uygulama kapandı. Uygulamayı yeniden açıp tekrar seçin.");
    EXPECT_EQ(stream[1]["payload"]["seq"], 2);
    EXPECT_EQ(agent.request("3", "observe.mark", {{"label", "sonra"}})["payload"],
              error_payload("BAD_REQUEST", "Gözlem açık değil."));
    EXPECT_EQ(agent.request("4", "observe.stop")["payload"],
              json::parse(R"({"dropped":0,"events":2,"stopped":true,"targetGone":true})"));
    agent.close_input();
    EXPECT_EQ(agent.exit_code(), 0);
}

}  // namespace
