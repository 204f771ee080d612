// drive.step and drive.goHome over the line protocol on the fake desktop: payload refusals come before the
// attachment check, a stopped drive answers STOPPED without recording anything, and drive.resume opens it again.

#include <gtest/gtest.h>

#include <string>

#include "fake_agent.h"

namespace {

using namespace fake_agent_test;

const json named_button = {{"className", "HbysButton"}, {"controlType", "Button"}, {"name", "Kaydet"}};

json invoke_step() { return {{"action", {{"kind", "invoke"}, {"target", named_button}}}}; }

struct DriveRefusal {
    std::string type;
    json payload;
    json error;  // the error payload
};

void expect_refusals(FakeAgent& agent, const std::vector<DriveRefusal>& cases) {
    int n = 0;
    for (const DriveRefusal& c : cases) {
        const std::string id = "r" + std::to_string(++n);
        EXPECT_EQ(agent.request(id, c.type, c.payload), (json{{"id", id}, {"type", "error"}, {"payload", c.error}}))
            << c.type << " " << c.payload;
    }
}

TEST(DriveRequestsE2E, PayloadChecksComeFirstAndAStoppedDriveAnswersStopped) {
    FakeAgent agent(fixture("main_window.json"));
    ASSERT_EQ(agent.next()["type"], "agent.ready");

    const json not_attached = error_payload("NOT_ATTACHED", "Önce bir hedef uygulama seçilmeli (target.attach).");
    const std::string long_key(300, 'x');
    json long_key_step = invoke_step();
    long_key_step[long_key] = 1;
    json forbidden = {{"action", {{"kind", "keys"}, {"target", named_button}, {"keys", {"enter", "F5"}}}}};
    json careful_step = invoke_step();
    careful_step["mode"] = "careful";

    expect_refusals(
        agent,
        {
            {"drive.step", nullptr,
             error_payload("BAD_REQUEST", "Adım okunamadı: invalid type: null, expected struct StepRequest")},
            // The reader's reason is cut to 200 characters.
            {"drive.step", long_key_step,
             error_payload("BAD_REQUEST", "Adım okunamadı: unknown field `" + std::string(185, 'x') + "…")},
            {"drive.step",
             {{"action", invoke_step()["action"]}, {"timeoutMs", 0}},
             error_payload("BAD_REQUEST", "timeoutMs 1 ile 120000 arasında olmalı.")},
            {"drive.step", forbidden,
             error_payload("FORBIDDEN_KEY",
                           "Bu tuş sürücüde gönderilemez: F5. İzinli tuşlar: Enter, Ctrl+A, yön "
                           "tuşları, Home, End, PageUp, PageDown ve yazı karakterleri.")},
            {"drive.step", invoke_step(), not_attached},
            {"drive.goHome",
             {{"home", {{"window", "W"}}}, {"homeAt", {{"window", "W"}}}},
             error_payload("BAD_REQUEST", "goHome okunamadı: duplicate field `homeAt`")},
            // An unknown key's refusal lists the seven names, "home" among them.
            {"drive.goHome",
             {{"homeState", "K"}, {"path", json::array({invoke_step()})}, {"extra", 1}},
             error_payload("BAD_REQUEST",
                           "goHome okunamadı: unknown field `extra`, expected one of `homeState`, `home`, "
                           "`homeAt`, `mode`, `path`, `policy`, `allowInput`")},
            {"drive.goHome", json::object(),
             error_payload("BAD_REQUEST", "goHome homeState ya da homeAt'ten tam birini taşımalı.")},
            {"drive.goHome",
             {{"homeState", "K"}, {"homeAt", json::object()}},
             error_payload("BAD_REQUEST", "goHome homeState ya da homeAt'ten tam birini taşımalı.")},
            // A path step without a mode takes the request's: fast, whose target needs a ref or a path.
            {"drive.goHome",
             {{"homeState", "K"}, {"mode", "fast"}, {"path", {careful_step, invoke_step()}}},
             error_payload("BAD_REQUEST", "fast kipte hedef kanıtı ref ya da üst pencereden başlayan path taşımalı.")},
            {"drive.goHome", {{"homeState", "K"}, {"mode", "fast"}, {"path", {careful_step}}}, not_attached},
        });
    // 21 steps that would each be refused: the count answers first.
    json long_path = json::array();
    const json nameless_invoke = {{"kind", "invoke"}, {"target", {{"className", "B"}, {"controlType", "Button"}}}};
    for (int i = 0; i < 21; ++i) long_path.push_back({{"action", nameless_invoke}});
    EXPECT_EQ(agent.request("p", "drive.goHome", {{"homeState", "K"}, {"path", long_path}})["payload"],
              error_payload("BAD_REQUEST", "path en çok 20 adım olabilir."));

    ASSERT_EQ(agent.request("a", "target.attach", {{"pid", 4100}})["type"], "result");
    EXPECT_EQ(agent.request("s", "drive.stop")["payload"], (json{{"stopped", true}}));
    const json stopped = {{"ok", false},
                          {"reason", "STOPPED"},
                          {"system", true},
                          {"message", "Sürüş durduruldu."},
                          {"detail", json::object()},
                          {"interruptions", json::array()},
                          {"elapsedMs", 0},
                          {"data", {{"confirmations", json::array()}}}};
    EXPECT_EQ(agent.request("1", "drive.step", invoke_step()),
              (json{{"id", "1"}, {"type", "result"}, {"payload", stopped}}));
    EXPECT_EQ(agent.request("2", "drive.goHome", {{"homeAt", {{"window", "HbysMainFrame"}}}})["payload"], stopped);
    // A malformed request still gets its refusal while stopped.
    EXPECT_EQ(agent.request("3", "drive.step", json::object())["payload"],
              error_payload("BAD_REQUEST", "Adım okunamadı: missing field `action`"));
    const json status = agent.request("4", "drive.status")["payload"];
    EXPECT_EQ(status["stopped"], true);
    EXPECT_EQ(status["busy"], false);
    EXPECT_EQ(status["steps"], 0);
    EXPECT_EQ(status["last"], nullptr);

    EXPECT_EQ(agent.request("5", "drive.resume")["payload"], (json{{"stopped", false}}));
    // Resumed, the step runs: the gate refuses the save button, and the step is recorded.
    EXPECT_EQ(agent.request("6", "drive.step", invoke_step())["payload"]["reason"], "FORBIDDEN_TARGET");
    const json after = agent.request("7", "drive.status")["payload"];
    EXPECT_EQ(after["stopped"], false);
    EXPECT_EQ(after["busy"], false);
    EXPECT_EQ(after["steps"], 1);
    EXPECT_EQ(after["last"], (json{{"ok", false}, {"reason", "FORBIDDEN_TARGET"}, {"rung", nullptr}}));
    agent.close_input();
    EXPECT_EQ(agent.exit_code(), 0);
}

}  // namespace
