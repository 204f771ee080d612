// The target and session handlers dispatched in-process against the scripted backend: the order of their payload
// checks, what they change in the agent, and the replies they build from the jobs' answers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent.h"
#include "requests/dispatch.h"
#include "core/logging.h"
#include "scripted_backend.h"

namespace helvo::agent {
namespace {

using nlohmann::json;
using Script = helvo::agent::testing::Script;
using ScriptedFactory = helvo::agent::testing::ScriptedFactory;

TopWindow window(std::string class_name, bool visible = true) {
    TopWindow w;
    w.class_name = std::move(class_name);
    w.visible = visible;
    return w;
}

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_logging(LogLevel::off);
        script->processes = {{"hbys.exe", 4100}, {"admin.exe", 4200}, {"hidden.exe", 4300}};
        script->windows[4100] = {window("HbysMain"), window("Popup", false), window("HbysMain"), window("Toolbar")};
        script->windows[4200] = {window("AdminFrame")};
        script->windows[4300] = {window("HiddenFrame", false)};
        script->integrity[4200] = TargetIntegrity{false, IntegrityLevel::high};
        agent = make_agent(std::make_shared<ScriptedFactory>(script), options);
    }

    std::expected<json, AgentError> send(const std::string& type, json payload = json::object()) {
        return dispatch_request(*agent, Request{"1", type, std::move(payload)});
    }

    std::vector<std::string> calls_and_clear() {
        std::lock_guard guard(script->mutex);
        return std::exchange(script->log, {});
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
    LaunchOptions options;
    std::unique_ptr<Agent> agent;
};

AgentError bad(std::string message) { return AgentError::make(ErrorCode::BadRequest, std::move(message)); }

// ---- target.attach ----

TEST_F(HandlerTest, AttachRefusesItsPayloadInFieldOrderBeforeAnyDesktopWork) {
    ASSERT_TRUE(send("target.attach", {{"pid", 4100}}).has_value());
    calls_and_clear();

    const AgentError missing_pid = bad("\"pid\" alanı gerekli.");
    const AgentError pid_kind = bad("\"pid\" alanının türü geçersiz.");
    struct Case {
        json payload;
        AgentError error;
    };
    const Case cases[] = {
        {json::object(), missing_pid},
        {nullptr, missing_pid},
        {{{"pid", nullptr}}, missing_pid},
        // A missing pid is reported even when the profile is bad too.
        {{{"appProfile", 7}, {"timeoutMs", 0}}, missing_pid},
        {{{"pid", "4100"}}, pid_kind},
        {{{"pid", -1}}, pid_kind},
        {{{"pid", 4294967296}}, pid_kind},
        {{{"pid", 4100.0}}, pid_kind},
        {{{"pid", 4100}, {"timeoutMs", 0}}, bad("timeoutMs 1 ile 120000 arasında bir tam sayı olmalı.")},
    };
    for (const Case& c : cases) {
        auto reply = send("target.attach", c.payload);
        ASSERT_FALSE(reply.has_value()) << c.payload;
        EXPECT_EQ(reply.error(), c.error) << c.payload;
    }
    // A bad profile comes before a bad time-out.
    auto bad_profile =
        send("target.attach", {{"pid", 4100}, {"appProfile", {{"processPattern", "("}}}, {"timeoutMs", 0}});
    ASSERT_FALSE(bad_profile.has_value());
    EXPECT_EQ(bad_profile.error().code, ErrorCode::BadRequest);
    EXPECT_THAT(bad_profile.error().message, ::testing::HasSubstr("processPattern"));

    EXPECT_TRUE(calls_and_clear().empty());
    ASSERT_TRUE(agent->target.has_value());
    EXPECT_EQ(agent->target->pid, 4100u);
}

TEST_F(HandlerTest, AttachReportsTheTargetAndKeepsItsProfile) {
    auto reply = send("target.attach", {{"pid", 4100}, {"appProfile", {{"ignoredClasses", {"Toolbar"}}}}});
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    EXPECT_EQ(*reply, json::parse(R"({"elevated":false,"integrityLevel":"medium","name":"hbys.exe","pid":4100,
                                      "windowClasses":["HbysMain"]})"));
    ASSERT_TRUE(agent->target.has_value());
    EXPECT_EQ(agent->target->pid, 4100u);
    EXPECT_EQ(agent->target->profile.profile.ignored_classes, std::vector<std::string>{"Toolbar"});
    EXPECT_THAT(calls_and_clear(), ::testing::Contains("forget_refs"));

    // Without a profile nothing is excluded; a process with only hidden windows attaches with none.
    reply = send("target.attach", {{"pid", 4100}});
    EXPECT_EQ((*reply)["windowClasses"], json::parse(R"(["HbysMain","Toolbar"])"));
    EXPECT_TRUE(agent->target->profile.profile.ignored_classes.empty());
    reply = send("target.attach", {{"pid", 4300}});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["windowClasses"], json::array());
    EXPECT_EQ(agent->target->pid, 4300u);
}

TEST_F(HandlerTest, AttachOfAnElevatedTargetSucceedsAndSaysSo) {
    script->integrity[4100] = TargetIntegrity{true, IntegrityLevel::unknown};
    struct Case {
        uint32_t pid;
        const char* level;
        bool elevated;
    };
    const Case cases[] = {{4200, "high", true}, {4100, "unknown", true}};
    for (const Case& c : cases) {
        auto reply = send("target.attach", {{"pid", c.pid}});
        ASSERT_TRUE(reply.has_value()) << c.pid;
        EXPECT_EQ((*reply)["integrityLevel"], c.level);
        EXPECT_EQ((*reply)["elevated"], c.elevated);
        EXPECT_EQ(agent->target->pid, c.pid);
    }
}

TEST_F(HandlerTest, FailedAttachKeepsThePreviousTarget) {
    ASSERT_TRUE(send("target.attach", {{"pid", 4100}}).has_value());
    const AgentError gone = AgentError::make(ErrorCode::TargetGone, target_gone_message);

    // Not running at all, and running but missing from the process list.
    script->dead.insert(9999);
    auto reply = send("target.attach", {{"pid", 9999}});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), gone);
    reply = send("target.attach", {{"pid", 5555}});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), gone);

    // A backend error comes back unchanged.
    const AgentError broken = AgentError::make(ErrorCode::Backend, "pencereler okunamadı");
    script->failures.emplace("process_windows", broken);
    reply = send("target.attach", {{"pid", 4200}});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), broken);
    EXPECT_EQ(agent->target->pid, 4100u);
}

// ---- targets.list and session.probe ----

TEST_F(HandlerTest, TargetsListWithAndWithoutAPattern) {
    auto all = send("targets.list");
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(*all, json::parse(R"({"targets":[
        {"name":"hbys.exe","pid":4100,"windowClasses":["HbysMain","Toolbar"]},
        {"name":"admin.exe","pid":4200,"windowClasses":["AdminFrame"]}]})"));

    auto matching = send("targets.list", {{"processPattern", "HBYS\\.exe"}});
    ASSERT_TRUE(matching.has_value());
    ASSERT_EQ((*matching)["targets"].size(), 1u);
    EXPECT_EQ((*matching)["targets"][0]["pid"], 4100);

    auto invalid = send("targets.list", {{"processPattern", "(hbys"}});
    ASSERT_FALSE(invalid.has_value());
    EXPECT_EQ(invalid.error().code, ErrorCode::BadRequest);
    auto wrong_kind = send("targets.list", {{"processPattern", 3}});
    ASSERT_FALSE(wrong_kind.has_value());
    EXPECT_EQ(wrong_kind.error(), bad("\"processPattern\" alanının türü geçersiz."));
    EXPECT_FALSE(agent->target.has_value());
}

TEST_F(HandlerTest, SessionProbeNeedsAProfileWithAPatternAndLeavesTheTargetAlone) {
    struct Case {
        json payload;
        AgentError error;
    };
    const Case cases[] = {
        {json::object(), bad("\"appProfile\" alanı gerekli.")},
        {{{"appProfile", nullptr}}, bad("\"appProfile\" alanı gerekli.")},
        {{{"appProfile", json::object()}}, bad("Uygulama profilinde \"processPattern\" gerekli.")},
        {{{"appProfile", {{"processPattern", "hbys\\.exe"}}}, {"timeoutMs", "5"}},
         bad("timeoutMs 1 ile 120000 arasında bir tam sayı olmalı.")},
    };
    for (const Case& c : cases) {
        auto reply = send("session.probe", c.payload);
        ASSERT_FALSE(reply.has_value()) << c.payload;
        EXPECT_EQ(reply.error(), c.error) << c.payload;
    }

    ASSERT_TRUE(send("target.attach", {{"pid", 4200}}).has_value());
    auto found = send("session.probe", {{"appProfile", {{"processPattern", "hbys\\.exe"}}}});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, json::parse(R"({"name":"hbys.exe","ok":true,"pid":4100})"));
    auto elevated = send("session.probe", {{"appProfile", {{"processPattern", "admin\\.exe"}}}});
    EXPECT_EQ(*elevated, json::parse(R"({"ok":false,"reason":"elevated"})"));
    EXPECT_EQ(agent->target->pid, 4200u);
}

// ---- integrityLevel ----

TEST_F(HandlerTest, IntegrityLevelChecksItsTimeOutBeforeTheAttachment) {
    auto early = send("integrityLevel", {{"timeoutMs", 0}});
    ASSERT_FALSE(early.has_value());
    EXPECT_EQ(early.error().code, ErrorCode::BadRequest);
    auto detached = send("integrityLevel");
    ASSERT_FALSE(detached.has_value());
    EXPECT_EQ(detached.error(), AgentError::make(ErrorCode::NotAttached, not_attached_message));
    EXPECT_TRUE(calls_and_clear().empty());
}

TEST_F(HandlerTest, IntegrityLevelElevationRule) {
    struct Case {
        TargetIntegrity target;
        IntegrityLevel own;
        json reply;
    };
    const Case cases[] = {
        {{false, IntegrityLevel::medium}, IntegrityLevel::medium, {{"elevated", false}, {"level", "medium"}}},
        {{false, IntegrityLevel::high}, IntegrityLevel::medium, {{"elevated", true}, {"level", "high"}}},
        {{false, IntegrityLevel::high}, IntegrityLevel::system, {{"elevated", false}, {"level", "high"}}},
        {{false, IntegrityLevel::unknown}, IntegrityLevel::medium, {{"elevated", false}, {"level", "unknown"}}},
        {{true, IntegrityLevel::unknown}, IntegrityLevel::medium, {{"elevated", true}, {"level", "unknown"}}},
        {{false, IntegrityLevel::low}, IntegrityLevel::unknown, {{"elevated", true}, {"level", "low"}}},
    };
    ASSERT_TRUE(send("target.attach", {{"pid", 4100}}).has_value());
    for (const Case& c : cases) {
        {
            std::lock_guard guard(script->mutex);
            script->integrity[4100] = c.target;
            script->own = c.own;
        }
        auto reply = send("integrityLevel");
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, c.reply);
    }
    script->dead.insert(4100);
    auto gone = send("integrityLevel");
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().code, ErrorCode::TargetGone);
}

// ---- clipboardShape ----

TEST_F(HandlerTest, ClipboardShapeNeedsBothPermissionsBeforeAnythingElse) {
    const AgentError not_allowed = AgentError::make(
        ErrorCode::ClipboardNotAllowed,
        "Pano yoklaması bu pakete açık değil. Paket panoyu kullandığını beyan etmeli ve istekte açıkça izin vermeli.");
    struct Case {
        bool launch_flag;
        json payload;
        AgentError error;
    };
    const Case cases[] = {
        {false, {{"allowClipboard", true}}, not_allowed},
        {true, json::object(), not_allowed},
        {true, {{"allowClipboard", false}, {"timeoutMs", 0}}, not_allowed},
        {true, {{"allowClipboard", "true"}}, bad("\"allowClipboard\" alanının türü geçersiz.")},
        {true,
         {{"allowClipboard", true}, {"timeoutMs", 0}},
         bad("timeoutMs 1 ile 120000 arasında bir tam sayı olmalı.")},
        {true, {{"allowClipboard", true}}, AgentError::make(ErrorCode::NotAttached, not_attached_message)},
    };
    for (const Case& c : cases) {
        agent->allow_clipboard = c.launch_flag;
        auto reply = send("clipboardShape", c.payload);
        ASSERT_FALSE(reply.has_value()) << c.payload;
        EXPECT_EQ(reply.error(), c.error) << c.payload;
    }
    EXPECT_TRUE(calls_and_clear().empty());
}

TEST_F(HandlerTest, ClipboardShapeDescribesOnlyTheTargetsOwnClipboard) {
    agent->allow_clipboard = true;
    ASSERT_TRUE(send("target.attach", {{"pid", 4100}}).has_value());
    const json allow = {{"allowClipboard", true}};
    // What a backend could see of another application's clipboard never leaves the agent.
    script->clipboard = ClipboardReading{
        4200, 17, {"CF_UNICODETEXT", "Hasta Listesi 12345678901"}, TableShape{30, 2, 3}, {"Ad", "Soyad"}};
    auto other = send("clipboardShape", allow);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->dump(), R"({"formats":[],"headerLooksLikeData":false,"owner":"other","sequence":17})");

    script->clipboard.owner_pid = 4100;
    auto own = send("clipboardShape", allow);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ((*own)["owner"], "target");
    EXPECT_EQ((*own)["header"], json::parse(R"(["Ad","Soyad"])"));
    EXPECT_EQ((*own)["text"], json::parse(R"({"columns":3,"length":30,"rows":2})"));
    EXPECT_EQ((*own)["formats"][0], "CF_UNICODETEXT");
    EXPECT_NE((*own)["formats"][1], "Hasta Listesi 12345678901");  // a registered name goes through the filter

    script->clipboard.owner_pid.reset();
    auto none = send("clipboardShape", allow);
    EXPECT_EQ(none->dump(), R"({"formats":[],"headerLooksLikeData":false,"owner":"none","sequence":17})");
}

TEST_F(HandlerTest, ClipboardShapeThatCannotBeWrittenIsAnInternalError) {
    auto broken = clipboard_shape_json_or_error(json{{"formats", {std::string("\xff")}}});
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error(), AgentError::make(ErrorCode::Internal, "Pano biçimi yazılamadı."));
}

}  // namespace
}  // namespace helvo::agent
