// HBYS session commands through helvo-bridge and the stand-in engine: what reaches the engine, how each kind of
// engine answer comes back to the page, and that a silent login's password stays out of every log.

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include "bridge_session.h"

namespace helvo::e2e {
namespace {

json attach_result(bool success, json error, json code) {
    return json{{"success", success}, {"error", std::move(error)}, {"code", std::move(code)}};
}

// Scripts the stand-in's answer to one request type (null: its own behaviour).
void script(BridgeSession& bridge, const std::string& type, const json& step) {
    auto done = bridge.standin("standin.configure", {{"handlers", {{type, step}}}});
    ASSERT_TRUE(done.ok) << done.value;
}

// The requests of one type the stand-in has received so far.
json received(BridgeSession& bridge, const std::string& type) {
    auto got = bridge.standin("standin.requests", {{"type", type}});
    EXPECT_TRUE(got.ok) << got.value;
    return got.value;
}

void set_hbys_url(BridgeSession& bridge, const std::string& url) {
    auto set = bridge.call("config_set", {{"key", "hbys"}, {"value", {{"url", url}}}});
    ASSERT_TRUE(set.ok) << set.value;
}

std::string sha256_hex(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string out = "sha256:";
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

TEST(SessionCommands, AttachAnswersEveryEngineReplyAsAnAttachResult) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    // HBYS sessions are the served clinician's.
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    set_hbys_url(bridge, "http://hbys.test/");

    struct Case {
        const char* what;
        json step;  // the engine's scripted answer; null: the stand-in's own session handling
        json expected;
    };
    const Case cases[] = {
        {"engine opens the session", nullptr, attach_result(true, nullptr, nullptr)},
        {"HBYS refuses the login",
         {{"reply", {{"success", false}, {"error", "Şifre hatalı"}, {"code", "AUTH_INVALID_CREDENTIALS"}}}},
         attach_result(false, "Şifre hatalı", "AUTH_INVALID_CREDENTIALS")},
        {"success that is no bool", {{"reply", {{"success", "yes"}}}}, attach_result(false, nullptr, nullptr)},
        {"code that is no text, extra keys dropped",
         {{"reply", {{"success", true}, {"code", 5}, {"sessionId", "s-1"}}}},
         attach_result(true, nullptr, nullptr)},
        {"error that is no text",
         {{"reply", {{"success", false}, {"error", {{"m", "x"}}}, {"code", "E"}}}},
         attach_result(false, nullptr, "E")},
        {"reply that is no object", {{"reply", "bağlandı"}}, attach_result(false, nullptr, nullptr)},
        {"reply without payload",
         {{"omitPayload", true}, {"replyType", "result"}},
         attach_result(false, nullptr, nullptr)},
        {"engine error reply, its own code not carried over",
         {{"error", {{"code", "AUTH_INVALID_CREDENTIALS"}, {"message", "oturum açılamadı"}}}},
         attach_result(false, "Sidecar returned error: [AUTH_INVALID_CREDENTIALS] oturum açılamadı",
                       "SIDECAR_NOT_READY")},
    };
    for (const auto& c : cases) {
        script(bridge, "session.attach", c.step);
        auto got = bridge.call("auth_attach", {{"accountId", "hesap-a"}});
        EXPECT_TRUE(got.ok) << c.what;
        EXPECT_EQ(got.value, c.expected) << c.what;
        // auth_attach_target turns the same answer the same way; the stand-in's own browser login waits for the
        // user's confirmation first.
        const int sent = bridge.send("auth_attach_target", {{"accountId", "hesap-a"}, {"url", "http://hedef.test/"}});
        if (c.step.is_null()) {
            ASSERT_TRUE(bridge.wait_event("sidecar:session_status", [](const json& p) {
                return p["accountId"] == "hesap-a" && p["state"] == "awaiting_user_login";
            }));
            EXPECT_EQ(bridge.call("auth_authorize", {{"accountId", "hesap-a"}}).value, json(true));
        }
        auto target = bridge.answer(sent);
        ASSERT_TRUE(target) << c.what;
        EXPECT_TRUE(target->ok) << c.what;
        EXPECT_EQ(target->value, c.expected) << c.what;
    }
    // The page gets the result's keys in their fixed order, with nulls written out.
    script(bridge, "session.attach", {{"reply", {{"code", "C"}, {"success", true}}}});
    int id = bridge.send("auth_attach", {{"accountId", "hesap-a"}});
    ASSERT_TRUE(bridge.answer(id));
    for (const auto& line : bridge.lines()) {
        if (!line.is_event() && line.value["id"] == id) {
            EXPECT_EQ(line.raw,
                      "{\"id\":" + std::to_string(id) + ",\"ok\":{\"success\":true,\"error\":null,\"code\":\"C\"}}");
        }
    }
}

TEST(SessionCommands, AttachWaitsForTheEngineAndAnswersWhenItsOutputEnds) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    // HBYS sessions are the served clinician's.
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    // The engine never answers the attach and then goes away.
    script(bridge, "session.attach", {{"noReply", true}, {"delayMs", 300}, {"exit", 3}});
    auto attach = bridge.call("auth_attach", {{"accountId", "hesap-a"}});
    EXPECT_TRUE(attach.ok);
    EXPECT_EQ(attach.value, attach_result(false, "Response channel closed", "SIDECAR_NOT_READY"));

    // With the engine gone the attach commands still answer, the others fail with the bridge's text.
    EXPECT_EQ(bridge.call("auth_attach", {{"accountId", "hesap-a"}}).value,
              attach_result(false, "Sidecar not running", "SIDECAR_NOT_READY"));
    EXPECT_EQ(bridge.call("auth_attach_target", {{"accountId", "hesap-a"}, {"url", "http://h/"}}).value,
              attach_result(false, "Sidecar not running", "SIDECAR_NOT_READY"));
    for (const char* cmd : {"auth_authorize", "auth_logout", "auth_check_session"}) {
        auto got = bridge.call(cmd, {{"accountId", "hesap-a"}});
        EXPECT_FALSE(got.ok) << cmd;
        EXPECT_EQ(got.value, "Sidecar not running") << cmd;
    }
    EXPECT_EQ(bridge.finish(), 0);
}

TEST(SessionCommands, WhatTheEngineIsSent) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    // HBYS sessions are the served clinician's.
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);

    // Blank addresses are refused here, before anything is sent.
    set_hbys_url(bridge, "   ");
    EXPECT_EQ(bridge.call("auth_attach", {{"accountId", "hesap-a"}}).value,
              attach_result(false, "HBYS URL ayarlanmamış. Önce ayarlardan HBYS adresini girin.", "UNKNOWN"));
    for (const char* url : {"", " \t", "\u3000\u00a0"}) {
        EXPECT_EQ(bridge.call("auth_attach_target", {{"accountId", "hesap-a"}, {"url", url}}).value,
                  attach_result(false, "Hedef adres boş olamaz.", "UNKNOWN"))
            << json(url);
    }
    EXPECT_EQ(received(bridge, "session.attach"), json::array());

    // The configured address goes out as stored, blanks kept; no stored credentials without silentLogin.
    set_hbys_url(bridge, "  http://hbys.test/giris  ");
    ASSERT_TRUE(bridge.call("auth_attach", {{"accountId", "hesap-a"}}).ok);
    const std::string password = "Parola ğüş";
    ASSERT_TRUE(bridge
                    .call("auth_attach", {{"accountId", "hesap-b"},
                                          {"silentLogin",
                                           {{"username", "dr.ayse"},
                                            {"password", password},
                                            {"candidateDoctors", nullptr},
                                            {"organizasyonId", 2},
                                            {"beklenmeyen", true}}}})
                    .ok);
    ASSERT_TRUE(
        bridge
            .call("auth_attach",
                  {{"accountId", "hesap-c"},
                   {"silentLogin", json::array({"dr.can", password, nullptr, json::array({"Dr. A", "Dr. B"})})}})
            .ok);
    // A browser login waits for the user: confirmed by an authorisation, or ended by a cancel.
    const int confirmed = bridge.send(
        "auth_attach_target", {{"accountId", "hesap-d"}, {"url", " http://hedef/ "}, {"successSelector", nullptr}});
    const int cancelled =
        bridge.send("auth_attach_target",
                    {{"accountId", "hesap-e"}, {"url", "http://hedef/"}, {"successSelector", ".ux-desktop-shortcut"}});
    EXPECT_TRUE(bridge.wait_event("sidecar:session_status", [](const json& p) {
        return p["accountId"] == "hesap-e" && p["state"] == "awaiting_user_login";
    }));
    EXPECT_FALSE(bridge.answer(confirmed, 200ms)) << "answered before the user confirmed";
    EXPECT_EQ(bridge.call("auth_authorize", {{"accountId", "hesap-d"}}).value, json(true));
    auto confirmed_answer = bridge.answer(confirmed);
    ASSERT_TRUE(confirmed_answer);
    EXPECT_EQ(confirmed_answer->value, attach_result(true, nullptr, nullptr));
    EXPECT_TRUE(
        bridge.call("sidecar_request", {{"msgType", "session.attach.cancel"}, {"payload", {{"accountId", "hesap-e"}}}})
            .ok);
    auto cancelled_answer = bridge.answer(cancelled);
    ASSERT_TRUE(cancelled_answer);
    EXPECT_EQ(cancelled_answer->value["success"], false);
    EXPECT_TRUE(bridge.wait_event("sidecar:session_status", [](const json& p) {
        return p["accountId"] == "hesap-e" && p["state"] == "disconnected";
    }));
    // Nothing waits any more.
    EXPECT_EQ(bridge.call("auth_authorize", {{"accountId", "hesap-e"}}).value, json(false));

    auto sent = received(bridge, "session.attach");
    ASSERT_EQ(sent.size(), 5u) << sent;
    EXPECT_EQ(sent[0]["payload"], (json{{"accountId", "hesap-a"}, {"url", "  http://hbys.test/giris  "}}));
    EXPECT_EQ(sent[0]["keys"], json::array({"accountId", "url"}));
    EXPECT_EQ(sent[1]["payload"]["silentLogin"],
              (json{{"organizasyonId", 2}, {"password", sha256_hex(password)}, {"username", "dr.ayse"}}));
    EXPECT_EQ(sent[1]["keys"], json::array({"accountId", "silentLogin", "silentLogin.organizasyonId",
                                            "silentLogin.password", "silentLogin.username", "url"}));
    EXPECT_EQ(
        sent[2]["payload"]["silentLogin"],
        (json{{"candidateDoctors", {"Dr. A", "Dr. B"}}, {"password", sha256_hex(password)}, {"username", "dr.can"}}));
    EXPECT_EQ(sent[2]["keys"][2], "silentLogin.candidateDoctors");
    // The two browser logins were sent side by side: the engine may see them in either order.
    const bool d_first = sent[3]["payload"]["accountId"] == "hesap-d";
    const json& target_d = sent[d_first ? 3 : 4];
    const json& target_e = sent[d_first ? 4 : 3];
    EXPECT_EQ(target_d["payload"],
              (json{{"accountId", "hesap-d"}, {"loginDetection", "user-confirm"}, {"url", " http://hedef/ "}}));
    EXPECT_EQ(target_d["keys"], json::array({"accountId", "loginDetection", "url"}));
    EXPECT_EQ(target_e["payload"]["accountId"], "hesap-e");
    EXPECT_EQ(target_e["keys"], json::array({"accountId", "loginDetection", "successSelector", "url"}));
    EXPECT_EQ(target_e["payload"]["successSelector"], ".ux-desktop-shortcut");
}

TEST(SessionCommands, AuthorizeCloseAndCheckPassTheEngineAnswerThrough) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    // HBYS sessions are the served clinician's.
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    set_hbys_url(bridge, "http://hbys.test/");

    EXPECT_EQ(bridge.call("auth_check_session", {{"accountId", "hesap-a"}}).value, (json{{"alive", false}}));
    ASSERT_EQ(bridge.call("auth_attach", {{"accountId", "hesap-a"}}).value, attach_result(true, nullptr, nullptr));
    EXPECT_TRUE(bridge.wait_event("sidecar:session_status", [](const json& p) {
        return p["accountId"] == "hesap-a" && p["state"] == "connected";
    }));
    // A session that did not wait for the user has nothing to authorise.
    EXPECT_EQ(bridge.call("auth_authorize", {{"accountId", "hesap-a"}}).value, json(false));
    EXPECT_EQ(bridge.call("auth_check_session", {{"accountId", "hesap-a"}}).value, (json{{"alive", true}}));
    EXPECT_EQ(bridge.call("auth_logout", {{"accountId", "hesap-a"}}).value, (json{{"closed", true}}));
    EXPECT_TRUE(bridge.wait_event("sidecar:session_status", [](const json& p) {
        return p["accountId"] == "hesap-a" && p["state"] == "disconnected";
    }));
    EXPECT_EQ(bridge.call("auth_check_session", {{"accountId", "hesap-a"}}).value, (json{{"alive", false}}));

    // Each sends {accountId} only.
    for (const char* type : {"session.authorize", "session.close", "session.check"}) {
        auto sent = received(bridge, type);
        ASSERT_FALSE(sent.empty()) << type;
        EXPECT_EQ(sent[0]["payload"], (json{{"accountId", "hesap-a"}})) << type;
    }

    // A reply without payload is null for the page; an error reply is the bridge's error text.
    script(bridge, "session.check", {{"omitPayload", true}, {"replyType", "result"}});
    auto none = bridge.call("auth_check_session", {{"accountId", "hesap-a"}});
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.value, nullptr);
    script(bridge, "session.close", {{"error", {{"code", "SESSION_GONE"}, {"message", "oturum yok"}}}});
    auto refused = bridge.call("auth_logout", {{"accountId", "hesap-a"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "Sidecar returned error: [SESSION_GONE] oturum yok");

    // Argument errors are the only failures of the attach commands.
    auto bad = bridge.call("auth_attach", {{"accountId", "hesap-a"}, {"silentLogin", {{"username", "u"}}}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.value, "invalid args `silentLogin` for command `auth_attach`: missing field `password`");
}

// The password of a silent login travels only to the engine: not into helvo's log (with debug records on), not
// into what helvo or the engine write to standard error, not into any answer the page gets.
TEST(SessionCommands, SilentLoginPasswordReachesNoLogAndNoOutput) {
    TempHome home;
    const std::string password = "Gizli-Parola-Kuzey";  // letters only, so no scrubber could hide a leak
    std::string bridge_stderr;
    std::vector<BridgeLine> lines;
    {
        BridgeSession bridge(home.path(), {{"HELVO_LOG_DEBUG", "1"}});
        ASSERT_TRUE(bridge.wait_engine_ready());
        // HBYS sessions are the served clinician's.
        ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
        set_hbys_url(bridge, "http://hbys.test/");
        json login = {{"username", "dr.ayse"}, {"password", password}, {"organizasyonId", 7}};
        EXPECT_EQ(bridge.call("auth_attach", {{"accountId", "hesap-a"}, {"silentLogin", login}}).value,
                  attach_result(true, nullptr, nullptr));
        // Refused by the engine, refused by an error reply, and refused by the argument reader.
        EXPECT_EQ(bridge
                      .call("auth_attach",
                            {{"accountId", "hesap-b"}, {"silentLogin", {{"username", ""}, {"password", password}}}})
                      .value["code"],
                  "AUTH_INVALID_CREDENTIALS");
        script(bridge, "session.attach", {{"error", {{"code", "E"}, {"message", "kırık"}}}, {"stderr", {"oturum"}}});
        EXPECT_EQ(bridge.call("auth_attach", {{"accountId", "hesap-c"}, {"silentLogin", login}}).value["code"],
                  "SIDECAR_NOT_READY");
        json bad = login;
        bad["organizasyonId"] = -1;
        EXPECT_FALSE(bridge.call("auth_attach", {{"accountId", "hesap-d"}, {"silentLogin", bad}}).ok);
        EXPECT_EQ(bridge.finish(), 0);
        bridge_stderr = bridge.stderr_text();
        lines = bridge.lines();
    }
    const std::string log = read_text(home.path() / ".config/helvo/logs/helvo.log");
    ASSERT_NE(log.find("oturum"), std::string::npos) << "the engine's standard error reached the log";
    // Never print the texts themselves: a failure here must not put the password into the test's output.
    EXPECT_EQ(log.find(password), std::string::npos) << "password in helvo.log";
    EXPECT_EQ(bridge_stderr.find(password), std::string::npos) << "password on standard error";
    for (const auto& line : lines) {
        EXPECT_EQ(line.value.dump().find(password), std::string::npos) << "password in an answer or event";
    }
}

// The HBYS login a clinician's page opened is closed when that clinician leaves, also when the page went back to the
// sign-in screen without closing it (a reload): the next clinician is never served in it. Telling the program the
// same user again closes nothing.
TEST(SessionCommands, ALeavingUsersHbysSessionsCloseWithThem) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    set_hbys_url(bridge, "http://hbys.test/");
    const auto alive = [&](const std::string& account) {
        auto got = bridge.call("auth_check_session", {{"accountId", account}});
        EXPECT_TRUE(got.ok) << got.value;
        return got.value["alive"];
    };
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    ASSERT_EQ(bridge.call("auth_attach", {{"accountId", "manual-session"}}).value["success"], true);
    ASSERT_EQ(bridge.call("auth_attach", {{"accountId", "hesap-b"}}).value["success"], true);
    ASSERT_EQ(alive("manual-session"), true);
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    EXPECT_EQ(alive("manual-session"), true) << "the same user stays logged in";
    // One her page closed itself is not closed again.
    ASSERT_TRUE(bridge.call("auth_logout", {{"accountId", "hesap-b"}}).ok);

    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", nullptr}}).ok);
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-mehmet"}}).ok);
    EXPECT_EQ(alive("manual-session"), false);
    EXPECT_EQ(alive("hesap-b"), false);
    json closed = json::array();
    for (const json& r : received(bridge, "session.close")) closed.push_back(r["payload"]["accountId"]);
    EXPECT_EQ(closed, (json{"hesap-b", "manual-session"}));
    // Nothing of hers is left to close at his leaving.
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", nullptr}}).ok);
    EXPECT_EQ(received(bridge, "session.close").size(), 2u);
    EXPECT_EQ(bridge.finish(), 0);
}

// Ayşe starts an authorisation that waits for her to log in to the HBYS in the engine's browser, and hands the
// workstation to Mehmet before she confirms it. It ends with her: cancelled at the change of user, her call told
// the user changed, nothing of it told to his page; he cannot confirm it, and nobody after him finds a session
// open for it.
TEST(SessionCommands, AnAuthorisationWaitingForItsClinicianEndsWhenSheLeaves) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    set_hbys_url(bridge, "http://hbys.test/");
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    const int hers =
        bridge.send("auth_attach_target", {{"accountId", "hesap-ayse"}, {"url", "https://hbys.test/giris"}});
    ASSERT_FALSE(held_request(bridge, "session.attach").empty());
    ASSERT_TRUE(bridge.wait_event("sidecar:session_status", [](const json& p) {
        return p["accountId"] == "hesap-ayse" && p["state"] == "awaiting_user_login";
    }));

    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-mehmet"}}).ok);
    const std::size_t seen = bridge.lines().size();
    auto answer = bridge.answer(hers);
    EXPECT_TRUE(answer) << "her call never ended";
    if (answer) {
        EXPECT_EQ(answer->value,
                  attach_result(false, "Oturum açan kullanıcı değişti; HBYS oturumu açılmadı.", "UNKNOWN"));
    }
    EXPECT_EQ(bridge.call("auth_authorize", {{"accountId", "hesap-ayse"}}).value, json(false));
    EXPECT_TRUE(received(bridge, "session.authorize").empty()) << "his confirmation never reached the engine";

    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-cemil"}}).ok);
    EXPECT_EQ(bridge.call("auth_check_session", {{"accountId", "hesap-ayse"}}).value, (json{{"alive", false}}));
    EXPECT_EQ(received(bridge, "session.attach.cancel").size(), 1u);
    const auto lines = bridge.lines();
    for (std::size_t i = seen; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].event(), "sidecar:session_status") << "her login is not shown as his: " << lines[i].raw;
    }
}

// An engine that does not give up a waiting authorisation when asked to, and opens it after the change of user:
// the session it opened for her is closed at once, and her call is told the user changed.
TEST(SessionCommands, AnAuthorisationThatOpensAfterItsClinicianLeftIsClosedAgain) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    set_hbys_url(bridge, "http://hbys.test/");
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    hold_replies(bridge, "session.attach");
    script(bridge, "session.attach.cancel", {{"reply", nullptr}});
    const int hers =
        bridge.send("auth_attach_target", {{"accountId", "hesap-ayse"}, {"url", "https://hbys.test/giris"}});
    const std::string asked = held_request(bridge, "session.attach");
    ASSERT_FALSE(asked.empty());

    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-mehmet"}}).ok);
    answer_held(bridge, asked, attach_result(true, nullptr, nullptr));
    auto answer = bridge.answer(hers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value, attach_result(false, "Oturum açan kullanıcı değişti; HBYS oturumu açılmadı.", "UNKNOWN"));
    // Closed once at the change of user and once more after it opened.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (received(bridge, "session.close").size() < 2 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(20ms);
    }
    const json closed = received(bridge, "session.close");
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[1]["payload"], (json{{"accountId", "hesap-ayse"}}));
}

// ---- guided captures

json capture(BridgeSession& bridge, const std::string& type, const json& payload) {
    auto got = bridge.call("sidecar_request", {{"msgType", type}, {"payload", payload}});
    return got.ok ? got.value : json{{"refused", got.value}};
}

// The requests of `type` the engine has received, once it has `count` of them.
json received_at_least(BridgeSession& bridge, const std::string& type, std::size_t count) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    json got = received(bridge, type);
    while (got.size() < count && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(20ms);
        got = received(bridge, type);
    }
    return got;
}

const json kGuided = {{"accountId", "guided-capture"}};
const json kRefused = {{"refused", "Bu gezinme kaydı oturum açmış kullanıcıya ait değil; işlem yapılmadı."}};

// Ayşe records what she does in the engine's browser, keeps one record and is recording again when she hands the
// workstation to Mehmet. Her captures end with her: the recording is stopped and thrown away, her kept record
// discarded, and nothing of them is told to his page. Neither he nor anybody while nobody is served can see, stop,
// read or discard them; his own capture is his as hers was.
TEST(GuidedCapture, ACaptureIsItsClinicianAloneAndEndsWithHer) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    const json start = {{"accountId", "guided-capture"}, {"url", "https://hbys.test/hasta/200001"}};
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    EXPECT_EQ(capture(bridge, "capture.start", start)["success"], true);
    const json kept = capture(bridge, "capture.stop", {{"accountId", "guided-capture"}, {"discard", false}});
    ASSERT_TRUE(kept.contains("captureId")) << kept;
    const json hers = {{"captureId", kept["captureId"]}};
    EXPECT_EQ(capture(bridge, "capture.read", hers)["success"], true);
    EXPECT_EQ(capture(bridge, "capture.start", start)["success"], true);
    EXPECT_EQ(capture(bridge, "capture.status", kGuided)["recording"], true);

    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-mehmet"}}).ok);
    const std::size_t seen = bridge.lines().size();
    const json stops = received_at_least(bridge, "capture.stop", 2);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[1]["payload"], (json{{"accountId", "guided-capture"}, {"discard", true}}));
    const json discards = received_at_least(bridge, "capture.discard", 1);
    ASSERT_EQ(discards.size(), 1u);
    EXPECT_EQ(discards[0]["payload"], hers);
    for (const std::string type : {"capture.status", "capture.stop"}) {
        EXPECT_EQ(capture(bridge, type, kGuided), kRefused) << type;
    }
    for (const std::string type : {"capture.read", "capture.write", "capture.discard"}) {
        EXPECT_EQ(capture(bridge, type, hers), kRefused) << type;
    }
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", nullptr}}).ok);
    EXPECT_EQ(capture(bridge, "capture.status", kGuided), kRefused);
    EXPECT_EQ(capture(bridge, "capture.start", start), kRefused);

    // His own.
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-mehmet"}}).ok);
    EXPECT_EQ(capture(bridge, "capture.start", start)["success"], true);
    const json his = capture(bridge, "capture.stop", {{"accountId", "guided-capture"}, {"discard", false}});
    ASSERT_TRUE(his.contains("captureId")) << his;
    EXPECT_EQ(capture(bridge, "capture.read", {{"captureId", his["captureId"]}})["success"], true);
    EXPECT_EQ(capture(bridge, "capture.status", kGuided)["lastOutcome"]["captureId"], his["captureId"]);
    ASSERT_TRUE(bridge.wait_event("sidecar:capture_completed",
                                  [&](const json& p) { return p["captureId"] == his["captureId"]; }));
    const auto lines = bridge.lines();
    for (std::size_t i = seen; i < lines.size(); ++i) {
        if (lines[i].event().rfind("sidecar:capture_", 0) != 0) continue;
        EXPECT_EQ(lines[i].raw.find(kept["captureId"].get<std::string>()), std::string::npos) << lines[i].raw;
        EXPECT_NE(lines[i].value["payload"]["state"], "discarded") << "her recording's end told to him";
    }
}

// Her "keep it" is answered only after she has left: the record it names is nobody's, discarded at once, and her
// call is told the user changed.
TEST(GuidedCapture, ARecordKeptAfterItsClinicianLeftIsDiscarded) {
    TempHome home;
    BridgeSession bridge(home.path());
    ASSERT_TRUE(bridge.wait_engine_ready());
    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-ayse"}}).ok);
    EXPECT_EQ(
        capture(bridge, "capture.start", {{"accountId", "guided-capture"}, {"url", "https://hbys.test/"}})["success"],
        true);
    hold_replies(bridge, "capture.stop");
    const int keep =
        bridge.send("sidecar_request",
                    {{"msgType", "capture.stop"}, {"payload", {{"accountId", "guided-capture"}, {"discard", false}}}});
    const std::string asked = held_request(bridge, "capture.stop");
    ASSERT_FALSE(asked.empty());

    ASSERT_TRUE(bridge.call("set_current_user", {{"userId", "u-mehmet"}}).ok);
    answer_held(bridge, asked, {{"success", true}, {"error", nullptr}, {"captureId", "cap-gec"}});
    auto answer = bridge.answer(keep);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, "Oturum açan kullanıcı değişti; gezinme kaydı kullanılamaz.");
    const json discards = received_at_least(bridge, "capture.discard", 1);
    ASSERT_EQ(discards.size(), 1u);
    EXPECT_EQ(discards[0]["payload"], (json{{"captureId", "cap-gec"}}));
    EXPECT_EQ(capture(bridge, "capture.read", {{"captureId", "cap-gec"}}), kRefused);
}

}  // namespace
}  // namespace helvo::e2e
