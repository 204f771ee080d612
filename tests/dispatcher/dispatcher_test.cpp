#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_paths.h"
#include "call_helper.h"
#include "commands/dispatcher.h"
#include "services/user_data/data_dir.h"
#include "task_pool.h"

using helvo::testing::call_command;
using nlohmann::json;

namespace {

const std::string kNotAvailable = "Bu komut henüz kullanılamıyor: ";

struct KindCase {
    const char* what;
    std::string cmd;
    json args;
    // Expected failure text; empty when the arguments must pass (the command then answers as its body does).
    std::string error;
};

std::string arg_error(const std::string& key, const std::string& cmd, const std::string& detail) {
    return "invalid args `" + key + "` for command `" + cmd + "`: " + detail;
}

std::string missing(const std::string& key, const std::string& cmd) {
    return arg_error(key, cmd, "command " + cmd + " missing required key " + key);
}

}  // namespace

// Absent, null, wrong type, out of range and fractions for each argument kind, on commands that read them.
TEST(Dispatcher, ArgumentKinds) {
    const std::string big_u64 = "18446744073709551616";
    const KindCase cases[] = {
        // text
        {"text absent", "file_exists", json::object(), missing("filePath", "file_exists")},
        {"text null",
         "file_exists",
         {{"filePath", nullptr}},
         arg_error("filePath", "file_exists", "invalid type: null, expected a string")},
        {"text integer",
         "file_exists",
         {{"filePath", 5}},
         arg_error("filePath", "file_exists", "invalid type: integer `5`, expected a string")},
        {"text boolean",
         "file_exists",
         {{"filePath", true}},
         arg_error("filePath", "file_exists", "invalid type: boolean `true`, expected a string")},
        {"text object",
         "file_exists",
         {{"filePath", json::object()}},
         arg_error("filePath", "file_exists", "invalid type: map, expected a string")},
        {"arguments not an object: every key absent", "file_exists", json::array({"/"}),
         missing("filePath", "file_exists")},
        {"key is case-sensitive", "file_exists", {{"filepath", "/"}}, missing("filePath", "file_exists")},
        {"task command answers its argument error from the task", "open_path", json::object(),
         missing("filePath", "open_path")},
        {"task command, null",
         "open_path",
         {{"filePath", nullptr}},
         arg_error("filePath", "open_path", "invalid type: null, expected a string")},
        // unsigned 32-bit
        {"u32 above range",
         "consultation_start_polling",
         {{"accountId", "a"}, {"birimId", 4294967296LL}},
         arg_error("birimId", "consultation_start_polling", "invalid value: integer `4294967296`, expected u32")},
        {"u32 negative",
         "consultation_start_polling",
         {{"accountId", "a"}, {"birimId", -1}},
         arg_error("birimId", "consultation_start_polling", "invalid value: integer `-1`, expected u32")},
        {"u32 written 12.0",
         "consultation_start_polling",
         {{"accountId", "a"}, {"birimId", json::parse("12.0")}},
         arg_error("birimId", "consultation_start_polling", "invalid type: floating point `12.0`, expected u32")},
        {"u32 written 1e3",
         "consultation_start_polling",
         {{"accountId", "a"}, {"birimId", json::parse("1e3")}},
         arg_error("birimId", "consultation_start_polling", "invalid type: floating point `1000.0`, expected u32")},
        {"u32 as text",
         "consultation_start_polling",
         {{"accountId", "a"}, {"birimId", "5"}},
         arg_error("birimId", "consultation_start_polling", "invalid type: string \"5\", expected u32")},
        {"u32 largest", "consultation_start_polling", {{"accountId", "a"}, {"birimId", 4294967295LL}}, ""},
        {"first unreadable argument wins",
         "consultation_start_polling",
         {{"birimId", "x"}},
         missing("accountId", "consultation_start_polling")},
        // unsigned 64-bit, optional
        {"u64 optional null",
         "consultation_start_polling",
         {{"accountId", "a"}, {"birimId", 1}, {"intervalSecs", nullptr}},
         ""},
        {"u64 largest",
         "consultation_start_polling",
         {{"accountId", "a"}, {"birimId", 1}, {"intervalSecs", json::parse("18446744073709551615")}},
         ""},
        {"u64 past largest reads as a fraction",
         "consultation_start_polling",
         {{"accountId", "a"}, {"birimId", 1}, {"intervalSecs", json::parse(big_u64)}},
         arg_error("intervalSecs", "consultation_start_polling",
                   "invalid type: floating point `18446744073709552000.0`, expected u64")},
        {"u64 negative",
         "consultation_start_polling",
         {{"accountId", "a"}, {"birimId", 1}, {"intervalSecs", -3}},
         arg_error("intervalSecs", "consultation_start_polling", "invalid value: integer `-3`, expected u64")},
        // signed 64-bit
        {"i64 negative passes", "alarm_snooze", {{"ruleId", "r"}, {"minutes", -5}}, ""},
        {"i64 above range",
         "alarm_snooze",
         {{"ruleId", "r"}, {"minutes", json::parse("9223372036854775808")}},
         arg_error("minutes", "alarm_snooze", "invalid value: integer `9223372036854775808`, expected i64")},
        {"i64 null",
         "alarm_snooze",
         {{"ruleId", "r"}, {"minutes", nullptr}},
         arg_error("minutes", "alarm_snooze", "invalid type: null, expected i64")},
        {"i64 fraction",
         "alarm_snooze",
         {{"ruleId", "r"}, {"minutes", 5.5}},
         arg_error("minutes", "alarm_snooze", "invalid type: floating point `5.5`, expected i64")},
        // count and signed 64-bit, optional
        {"count 5.0",
         "consultation_inject_dummy",
         {{"count", json::parse("5.0")}},
         arg_error("count", "consultation_inject_dummy", "invalid type: floating point `5.0`, expected usize")},
        {"i64 optional as text",
         "consultation_inject_dummy",
         {{"waitMinutes", "10"}},
         arg_error("waitMinutes", "consultation_inject_dummy", "invalid type: string \"10\", expected i64")},
        // boolean
        {"boolean as text",
         "consultation_mark_read",
         {{"id", "c1"}, {"read", "true"}},
         arg_error("read", "consultation_mark_read", "invalid type: string \"true\", expected a boolean")},
        {"boolean null",
         "consultation_set_night_duty",
         {{"enabled", nullptr}},
         arg_error("enabled", "consultation_set_night_duty", "invalid type: null, expected a boolean")},
        {"boolean as 1",
         "consultation_set_night_duty",
         {{"enabled", 1}},
         arg_error("enabled", "consultation_set_night_duty", "invalid type: integer `1`, expected a boolean")},
        // text, optional
        {"optional text absent", "client_identity", json::object(), ""},
        {"optional text null", "client_identity", {{"userId", nullptr}}, ""},
        {"optional text wrong type",
         "set_current_user",
         {{"userId", 7}},
         arg_error("userId", "set_current_user", "invalid type: integer `7`, expected a string")},
        // JSON
        {"JSON absent", "config_set", {{"key", "hbys"}}, missing("value", "config_set")},
        {"JSON null is a value", "config_set", {{"key", "hbys"}, {"value", nullptr}}, ""},
        {"JSON optional null", "sidecar_request", {{"msgType", "x"}, {"payload", nullptr}}, ""},
        {"task without its text", "sidecar_request", {{"payload", 1}}, missing("msgType", "sidecar_request")},
        // lists of texts
        {"list as text",
         "usage_ack",
         {{"runIds", "r1"}},
         arg_error("runIds", "usage_ack", "invalid type: string \"r1\", expected a sequence")},
        {"list with a number",
         "usage_ack",
         {{"runIds", {"r1", 2}}},
         arg_error("runIds", "usage_ack", "invalid type: integer `2`, expected a string")},
        {"list null",
         "usage_ack",
         {{"runIds", nullptr}},
         arg_error("runIds", "usage_ack", "invalid type: null, expected a sequence")},
        {"optional list null", "automation_resume_clear", {{"automationId", "a"}, {"keys", nullptr}}, ""},
        // named records
        {"record as text",
         "hbys_accounts_save",
         {{"account", "x"}},
         arg_error("account", "hbys_accounts_save", "invalid type: string \"x\", expected struct HbysAccount")},
        {"record null",
         "hbys_accounts_save",
         {{"account", nullptr}},
         arg_error("account", "hbys_accounts_save", "invalid type: null, expected struct HbysAccount")},
        {"record positional", "hbys_accounts_save", {{"account", json::array({"u", "p"})}}, ""},
        {"optional record null", "auth_attach", {{"accountId", "a"}, {"silentLogin", nullptr}}, ""},
        {"record fields at top level",
         "diagnostic_submit",
         {{"description", "d"}, {"include_logs", true}},
         missing("args", "diagnostic_submit")},
        {"alarm rules as a bare list",
         "alarm_set_rules",
         {{"rules", json::array({{{"id", "r1"}}})}},
         arg_error("rules", "alarm_set_rules", "invalid type: map, expected a sequence")},
        {"alarm rules object form", "alarm_set_rules", {{"rules", {{"rules", json::array()}}}}, ""},
        {"run without accountId", "automation_run", {{"automationId", "a"}}, missing("accountId", "automation_run")},
    };
    for (const auto& c : cases) {
        auto answer = call_command(c.cmd, c.args);
        EXPECT_EQ(answer.answers, 1) << c.what;
        if (c.error.empty()) {
            // Read without complaint; the command may then answer either way (the attach commands never fail).
            EXPECT_EQ(answer.message().rfind("invalid args", 0), std::string::npos) << c.what << ": " << answer.json;
        } else {
            EXPECT_FALSE(answer.ok) << c.what;
            EXPECT_EQ(answer.message(), c.error) << c.what;
        }
    }
}

// The pass-through to the engine carries only what the page sends there itself: runs, their status, cancelling,
// prompt answers and sessions have commands of their own that check whose they are, and are refused here before
// anything reaches the engine; so are the test stand-in's requests, which no program passes on.
TEST(Dispatcher, ThePassThroughToTheEngineCarriesOnlyThePagesOwnMessages) {
    for (const std::string type : {"crypto.set_master_key", "session.attach.cancel", "capture.status", "capture.start",
                                   "capture.read", "capture.stop", "capture.discard", "capture.write"}) {
        auto a = call_command("sidecar_request", {{"msgType", type}, {"payload", json::object()}});
        EXPECT_EQ(a.message(), kNotAvailable + "sidecar_request") << type << " goes on to the engine";
    }
    for (const std::string type :
         {"automation.run", "automation.cancel", "automation.status", "automation.promptResponse", "session.check",
          "session.attach", "consultation.fetch", "crypto.get_master_key", "capture", "Capture.status",
          "capture.status ", "xcapture.read", "", "standin", "standin.requests", "standin.configure",
          "standin.releasePrompts", "standin.exit"}) {
        auto a = call_command("sidecar_request", {{"msgType", type}, {"payload", {{"storageUserId", "u-a"}}}});
        EXPECT_FALSE(a.ok) << type;
        EXPECT_EQ(a.message(), "Bu motor mesajı doğrudan gönderilemez: " + type) << type;
    }
}

TEST(Dispatcher, AnswersOfCommandsBuiltIn) {
    auto a = call_command("check_app_translocation", json::object());
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.json, "false");

    a = call_command("consultation_inject_dummy", {{"count", 3}, {"department", "Acil"}, {"extra", 1}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "Dev tools disabled in release build");

    a = call_command("file_exists", {{"filePath", "/"}, {"unused", {1, 2}}});
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.json, "true");

    // A command whose service the state does not hold says so, once its arguments have been read.
    a = call_command("automation_list", json::object());
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), kNotAvailable + "automation_list");
}

TEST(Dispatcher, StateNotManaged) {
    auto a = call_command("consultation_get_all", json::object(), nullptr);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(),
              "state not managed for field `state` on command `consultation_get_all`. You must call `.manage()` "
              "before using this command");
    // Commands that do not take the state run without it.
    EXPECT_TRUE(call_command("file_exists", {{"filePath", "/"}}, nullptr).ok);
}

TEST(Dispatcher, BytesPayloadIsAnArgumentError) {
    helvo::testing::CallProbe probe;
    helvo::InvokeCall call;
    call.cmd = "file_exists";
    call.raw_body = std::string("\x01\x02", 2);
    call.responder = probe.responder();
    helvo::commands::dispatch_call(std::make_shared<helvo::AppState>(), std::move(call));
    auto a = probe.wait();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->message(),
              "invalid args `filePath` for command `file_exists`: command file_exists expected a value for key "
              "filePath but the IPC call used a bytes payload");
}

// However a host built the arguments, a value nested deeper than a message may be never reaches a command (whose
// copies and walks of it would recurse); the call is refused in the reader's words.
TEST(Dispatcher, ArgumentsNestedBeyondTheMessageLimitAreRefused) {
    const auto nested = [](std::size_t levels) {
        json value = json::array();
        for (std::size_t i = 1; i < levels; ++i) {
            json outer = json::array();
            outer.push_back(std::move(value));
            value = std::move(outer);
        }
        return value;
    };
    for (const std::size_t levels : {std::size_t{128}, std::size_t{100000}, std::size_t{1000000}}) {
        json args = json::object();
        args["msgType"] = "x";
        args["payload"] = nested(levels);
        auto a = call_command("sidecar_request", std::move(args));
        EXPECT_FALSE(a.ok) << levels;
        EXPECT_EQ(a.message(), "recursion limit exceeded") << levels;
    }
    // Within the limit the arguments are read as always: here a text that is an array instead.
    json args = json::object();
    args["filePath"] = nested(127);
    EXPECT_EQ(call_command("file_exists", std::move(args)).message(),
              "invalid args `filePath` for command `file_exists`: invalid type: sequence, expected a string");
}

namespace {

helvo::commands::CommandOutcome throwing_body(helvo::commands::CommandContext&) {
    throw std::runtime_error("disk gitti");
}
helvo::commands::CommandOutcome throwing_other(helvo::commands::CommandContext&) { throw 7; }

}  // namespace

// A body that throws still answers its call once, on the calling thread or from its task.
TEST(Dispatcher, ThrowingBodyIsAnsweredOnce) {
    static constexpr helvo::commands::ArgSpec args[] = {{"x", helvo::commands::ArgKind::opt_text}};
    constexpr helvo::commands::UserRule device{.whose = helvo::commands::Whose::device};
    const helvo::commands::CommandEntry entries[] = {
        {"boom_sync", helvo::commands::CommandMode::sync, args, false, throwing_body, device},
        {"boom_task", helvo::commands::CommandMode::task, args, false, throwing_body, device},
        {"boom_other", helvo::commands::CommandMode::task, args, false, throwing_other, device},
    };
    for (const auto& entry : entries) {
        helvo::testing::CallProbe probe;
        helvo::InvokeCall call;
        call.cmd = std::string(entry.name);
        call.responder = probe.responder();
        helvo::commands::invoke_entry(entry, nullptr, std::move(call));
        auto a = probe.wait();
        ASSERT_TRUE(a) << entry.name;
        helvo::shared_task_pool().wait_idle();
        EXPECT_EQ(*probe.count, 1) << entry.name;
        EXPECT_FALSE(a->ok);
        EXPECT_NE(a->message().find(std::string(entry.name)), std::string::npos) << a->message();
    }
}

namespace {

// Holds the task's body until the test lets it go, then answers the user the call is for.
std::latch* hold_body = nullptr;
helvo::commands::CommandOutcome answer_served(helvo::commands::CommandContext& ctx) {
    if (hold_body) hold_body->wait();
    return helvo::commands::answer_json(ctx.served ? nlohmann::json(*ctx.served) : nlohmann::json());
}

}  // namespace

// Whom a call is for is fixed as it arrives: a task that runs after a change of user still acts for the user who
// made the call.
TEST(Dispatcher, ACallIsForTheUserServedWhenItArrived) {
    const helvo::commands::CommandEntry entries[] = {
        {"served_sync", helvo::commands::CommandMode::sync, {}, false, answer_served},
        {"served_task", helvo::commands::CommandMode::task, {}, false, answer_served},
    };
    for (const auto& entry : entries) {
        std::latch release(1);
        hold_body = entry.mode == helvo::commands::CommandMode::task ? &release : nullptr;
        ASSERT_TRUE(helvo::services::user_data::set_current_user(std::string("u-ayse"), {}));
        helvo::testing::CallProbe probe;
        helvo::InvokeCall call;
        call.cmd = std::string(entry.name);
        call.responder = probe.responder();
        helvo::commands::invoke_entry(entry, nullptr, std::move(call));
        ASSERT_TRUE(helvo::services::user_data::set_current_user(std::string("u-mehmet"), {}));
        release.count_down();
        auto a = probe.wait();
        ASSERT_TRUE(a) << entry.name;
        EXPECT_EQ(a->json, "\"u-ayse\"") << entry.name;
        helvo::shared_task_pool().wait_idle();
    }
    hold_body = nullptr;
    ASSERT_TRUE(helvo::services::user_data::set_current_user(std::nullopt, {}));
}

TEST(Dispatcher, DroppedResponderAnswersOnce) {
    helvo::testing::CallProbe probe;
    {
        helvo::Responder r = probe.responder();
        helvo::Responder moved = std::move(r);
        helvo::Responder other;
        other = std::move(moved);
    }
    auto a = probe.wait();
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(*probe.count, 1);
}

namespace {

struct TableLine {
    std::string name;
    std::string mode;
    std::vector<std::string> args;
};

std::vector<TableLine> read_command_list() {
    std::ifstream in(helvo::testing::source_path("/tests/dispatcher/commands.txt"));
    std::vector<TableLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        TableLine t;
        words >> t.name >> t.mode;
        std::string arg;
        while (words >> arg) t.args.push_back(arg);
        lines.push_back(t);
    }
    return lines;
}

std::string kind_name(helvo::commands::ArgKind kind) {
    using K = helvo::commands::ArgKind;
    switch (kind) {
        case K::text: return "text";
        case K::opt_text: return "opt_text";
        // A path is text on the page's side; the dispatcher only refuses what the system would cut (files_test).
        case K::path: return "text";
        case K::opt_path: return "opt_text";
        case K::boolean: return "boolean";
        case K::u32: return "u32";
        case K::i64: return "i64";
        case K::opt_u64: return "opt_u64";
        case K::opt_count: return "opt_count";
        case K::opt_i64: return "opt_i64";
        case K::json: return "json";
        case K::opt_json: return "opt_json";
        case K::text_list: return "text_list";
        case K::opt_text_list: return "opt_text_list";
        case K::record: return "record";
        case K::opt_record: return "opt_record";
        case K::record_list: return "record_list";
    }
    return "?";
}

}  // namespace

// The page's list of commands, names, modes and arguments, against the dispatcher's table.
TEST(CommandTable, EveryCommandOfThePageIsServedAsListed) {
    auto listed = read_command_list();
    ASSERT_EQ(listed.size(), 111u);
    EXPECT_EQ(helvo::commands::command_table().size(), listed.size());
    for (const auto& t : listed) {
        const auto* entry = helvo::commands::find_command(t.name);
        ASSERT_NE(entry, nullptr) << t.name;
        // These wait for the desktop launcher and run as tasks instead of on the window's thread.
        const bool launcher = t.name == "open_path" || t.name == "storage_open_data_dir" ||
                              t.name == "diagnostic_open_log_dir" || t.name == "artifact_open_path";
        const std::string expected_mode = launcher ? "task" : t.mode;
        EXPECT_EQ(entry->mode == helvo::commands::CommandMode::sync ? "sync" : "task", expected_mode) << t.name;
        std::vector<std::string> actual;
        for (const auto& spec : entry->args) {
            std::string text = std::string(spec.key) + ":" + kind_name(spec.kind);
            if (!spec.record.empty()) text += ":" + std::string(spec.record);
            actual.push_back(text);
        }
        EXPECT_EQ(actual, t.args) << t.name;
    }
}

// Every name reaches its command; a name that differs in one byte does not. (The bodies are not run here: some
// reach the credential store or the engine.)
TEST(CommandTable, ExactNamesOnly) {
    auto listed = read_command_list();
    for (const auto& t : listed) {
        const auto* entry = helvo::commands::find_command(t.name);
        ASSERT_NE(entry, nullptr) << t.name;
        EXPECT_EQ(entry->name, t.name);

        std::string upper = t.name;
        upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        const std::string variants[] = {upper,        t.name + " ",
                                        " " + t.name, t.name.substr(0, t.name.size() - 1),
                                        t.name + "s", std::string(t.name).append(1, '\0')};
        for (const auto& v : variants) {
            EXPECT_EQ(helvo::commands::find_command(v), nullptr) << v;
        }
    }
    for (std::string name : {"ping", "Ping_sidecar", "ping_sidecar ", "PING_SIDECAR", ""}) {
        auto a = call_command(name, json::object());
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.message(), "Command " + name + " not found");
    }
}
