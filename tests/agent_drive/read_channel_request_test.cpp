// drive.readChannel up to the job: the channel request's reader, the refusals in the order the handler answers
// them, the budget, and what a request that passes every check leads to.

#include "requests/read_channel_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent.h"
#include "scripted_backend.h"

namespace helvo::agent {
namespace read_channel_request_test {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::StartsWith;

constexpr uint32_t target_pid = 4100;

const json edit_target = {{"className", "TEdit"}, {"controlType", "Edit"}, {"name", "Ad"}};
const json value_of = {{"kind", "valueOf"}, {"target", edit_target}};

json table_channel(json extra = json::object()) {
    json channel = {{"kind", "clipboardTable"}, {"target", edit_target}};
    channel.update(extra);
    return channel;
}

// ---- reader ----

TEST(ChannelRequestReader, OnlyAChannelIsAWholeRequest) {
    auto request = read_channel_request(json{{"channel", value_of}});
    ASSERT_TRUE(request.has_value()) << request.error();
    EXPECT_EQ(request->channel.kind(), ChannelKind::value_of);
    EXPECT_EQ(*request->channel.target(), (Evidence{"TEdit", "Edit", "Ad"}));
    EXPECT_EQ(request->effective_mode(), DriveMode::careful);
    EXPECT_FALSE(request->allow_clipboard || request->allow_input);
    EXPECT_FALSE(request->timeout_ms || request->manual_timeout_ms || request->copy_wait_ms || request->ladder);
    EXPECT_EQ(read_channel_budget(*request), 140s);
}

TEST(ChannelRequestReader, VariantsInObjectAndArrayForm) {
    struct Case {
        json value;
        Channel expected;
    };
    const Evidence target{"TEdit", "Edit", "Ad"};
    const std::vector<Case> cases = {
        {table_channel(), {Channel::ClipboardTable{target, std::nullopt}}},
        {table_channel({{"click", nullptr}}), {Channel::ClipboardTable{target, std::nullopt}}},
        {table_channel({{"click", json::object()}}), {Channel::ClipboardTable{target, ClickFirst{}}}},
        {table_channel({{"click", {{"offsetPx", {{"x", 3}, {"y", 4}}}}}}),
         {Channel::ClipboardTable{target, ClickFirst{OffsetPx{3, 4}}}}},
        {json::array({"menuCopy", edit_target, {"Kopyala", "Tümünü kopyala"}}),
         {Channel::MenuCopy{target, {"Kopyala", "Tümünü kopyala"}, std::nullopt}}},
        {{{"kind", "menuCopy"}, {"target", edit_target}, {"items", {"Kopyala"}}, {"offsetPx", {{"x", 1}, {"y", 2}}}},
         {Channel::MenuCopy{target, {"Kopyala"}, OffsetPx{1, 2}}}},
        {{{"kind", "exportFile"}, {"dir", "/tmp/d"}}, {Channel::ExportFile{"/tmp/d", {}, std::nullopt}}},
        {{{"kind", "exportFile"}, {"dir", "/tmp/d"}, {"extensions", {"csv"}}, {"notBeforeMs", nullptr}},
         {Channel::ExportFile{"/tmp/d", {"csv"}, std::nullopt}}},
        {json::array({"exportFile", "/tmp/d", json::array(), 5}), {Channel::ExportFile{"/tmp/d", {}, 5}}},
    };
    for (const Case& c : cases) {
        auto channel = read_channel(c.value);
        ASSERT_TRUE(channel.has_value()) << c.value.dump() << ": " << channel.error();
        EXPECT_EQ(*channel, c.expected) << c.value.dump();
    }
    auto request = read_channel_request(json::array({value_of, nullptr, "fast", nullptr, true}));
    ASSERT_TRUE(request.has_value()) << request.error();
    EXPECT_EQ(request->effective_mode(), DriveMode::fast);
    EXPECT_TRUE(request->allow_clipboard);
}

TEST(ChannelRequestReader, Refusals) {
    struct Case {
        json payload;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {json::object(), "missing field `channel`"},
        {{{"channel", {{"target", edit_target}}}}, "missing field `kind`"},
        {{{"channel", {{"kind", "ValueOf"}, {"target", edit_target}}}},
         "unknown variant `ValueOf`, expected one of `clipboardTable`, `valueOf`, `menuCopy`, `exportFile`"},
        {{{"channel", {{"kind", "valueOf"}, {"target", edit_target}, {"items", {"x"}}}}},
         "unknown field `items`, expected `target`"},
        {{{"channel", {{"kind", "menuCopy"}, {"target", edit_target}}}}, "missing field `items`"},
        {{{"channel", json::array({"menuCopy", edit_target})}},
         "invalid length 1, expected struct variant Channel::MenuCopy with 3 elements"},
        {{{"channel", value_of}, {"allowInput", "evet"}}, "invalid type: string \"evet\", expected a boolean"},
        {{{"channel", value_of}, {"ladder", {2, 256}}}, "invalid value: integer `256`, expected u8"},
    };
    for (const Case& c : cases) {
        auto request = read_channel_request(c.payload);
        ASSERT_FALSE(request.has_value()) << c.payload.dump();
        EXPECT_EQ(request.error(), c.reason) << c.payload.dump();
    }
    auto extra = read_channel_request(json{{"channel", value_of}, {"retries", 1}});
    ASSERT_FALSE(extra.has_value());
    EXPECT_THAT(extra.error(), StartsWith("unknown field `retries`, expected one of `channel`, `state`"));
}

// ---- the handler's refusals ----

struct ReadChannelHandler : ::testing::Test {
    std::shared_ptr<testing::Script> script = std::make_shared<testing::Script>();
    std::unique_ptr<Agent> agent;

    ReadChannelHandler() { script->processes = {{"hbys.exe", target_pid}}; }

    Agent& make(bool allow_clipboard, bool attached = true) {
        agent = make_agent(std::make_shared<testing::ScriptedFactory>(script),
                           LaunchOptions{allow_clipboard, true, std::nullopt});
        if (attached) agent->target = AttachedTarget{compile_empty_profile(), target_pid};
        return *agent;
    }
    std::size_t calls_of(const std::string& op) {
        const auto calls = script->calls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), op));
    }
};

TEST_F(ReadChannelHandler, RefusalsComeInCheckOrder) {
    struct Case {
        std::string name;
        json payload;
        ErrorCode code;
        std::string message;
        bool attached = true;
        bool allow_clipboard = true;
    };
    const json fast_target = {{"className", "TEdit"}, {"controlType", "Edit"}, {"name", "Ad"}, {"ref", "e1"}};
    const json pathless = {{"className", "TEdit"}, {"controlType", "Edit"}, {"path", json::array()}};
    const json nameless_click =
        table_channel({{"target", {{"className", "TGrid"}, {"controlType", "Pane"}}}, {"click", json::object()}});
    const json six_items = {{"kind", "menuCopy"}, {"target", edit_target}, {"items", {"a", "b", "c", "d", "e", "f"}}};
    const std::vector<Case> cases = {
        {"unreadable", json{{"channel", value_of}, {"timeoutMs", -1}}, ErrorCode::BadRequest,
         "Kanal isteği okunamadı: invalid value: integer `-1`, expected u64"},
        {"manual range before the others",
         {{"channel", value_of}, {"manualTimeoutMs", 600001}, {"timeoutMs", 0}},
         ErrorCode::BadRequest,
         "manualTimeoutMs 1 ile 600000 arasında olmalı."},
        {"timeout range",
         {{"channel", value_of}, {"timeoutMs", 0}, {"copyWaitMs", 0}},
         ErrorCode::BadRequest,
         "timeoutMs 1 ile 120000 arasında olmalı."},
        {"copy wait range before the mode",
         {{"channel", {{"kind", "valueOf"}, {"target", pathless}}}, {"mode", "fast"}, {"copyWaitMs", 10001}},
         ErrorCode::BadRequest,
         "copyWaitMs 1 ile 10000 arasında olmalı."},
        {"fast target without ref or path",
         {{"channel", {{"kind", "valueOf"}, {"target", pathless}}}, {"mode", "fast"}, {"ladder", {4}}},
         ErrorCode::BadRequest,
         "fast kipte kanal hedefi ref ya da üst pencereden başlayan path taşımalı."},
        {"fast manual rung",
         {{"channel", {{"kind", "valueOf"}, {"target", fast_target}}}, {"mode", "fast"}, {"ladder", {2, 4}}},
         ErrorCode::BadRequest,
         "Elle adım (basamak 4) yalnız temkinli kipte."},
        {"careful at before the click",
         {{"channel", nameless_click}, {"at", {{"window", "TAna"}}}},
         ErrorCode::BadRequest,
         "at yalnız fast kipte; temkinli kipte state kullanın."},
        {"click rules",
         {{"channel", nameless_click}, {"ladder", {1}}},
         ErrorCode::BadRequest,
         "click kanıtında ad (name) zorunlu (ağaç, liste, tablo ve sekme öğeleri hariç; ofsetli tıkta tam path)."},
        {"six menu items",
         {{"channel", six_items}, {"ladder", {1}}},
         ErrorCode::BadRequest,
         "menuCopy items 1-5 boş olmayan menü öğesi adı olmalı."},
        {"blank menu item",
         {{"channel", {{"kind", "menuCopy"}, {"target", edit_target}, {"items", {" \t"}}}}},
         ErrorCode::BadRequest,
         "menuCopy items 1-5 boş olmayan menü öğesi adı olmalı."},
        {"ladder of rung 1 for any kind",
         {{"channel", value_of}, {"ladder", {1}}},
         ErrorCode::BadRequest,
         "clipboardTable ladder 2-4 arası basamaklardan oluşmalı."},
        {"empty ladder",
         {{"channel", value_of}, {"ladder", json::array()}},
         ErrorCode::BadRequest,
         "clipboardTable ladder 2-4 arası basamaklardan oluşmalı."},
        {"relative dir before the attach check",
         {{"channel", {{"kind", "exportFile"}, {"dir", "rapor"}}}},
         ErrorCode::BadRequest,
         "exportFile dir mutlak yol olmalı.",
         false},
        {"dir holding a NUL",
         {{"channel", {{"kind", "exportFile"}, {"dir", std::string("/tmp\0/etc", 9)}}}},
         ErrorCode::BadRequest,
         "exportFile dir NUL karakteri içeremez.",
         false},
        {"export without a target",
         {{"channel", {{"kind", "exportFile"}, {"dir", "/tmp"}}}},
         ErrorCode::NotAttached,
         "Önce bir hedef uygulama seçilmeli (target.attach).",
         false},
        {"clipboard not allowed by the request",
         {{"channel", table_channel()}},
         ErrorCode::ClipboardNotAllowed,
         std::string(clipboard_not_allowed_message)},
        {"clipboard not allowed at launch",
         {{"channel", {{"kind", "menuCopy"}, {"target", edit_target}, {"items", {"Kopyala"}}}},
          {"allowClipboard", true}},
         ErrorCode::ClipboardNotAllowed,
         std::string(clipboard_not_allowed_message),
         true,
         false},
    };
    for (const Case& c : cases) {
        Agent& a = make(c.allow_clipboard, c.attached);
        auto answer = handle_drive_read_channel(a, c.payload);
        ASSERT_FALSE(answer.has_value()) << c.name << ": " << answer->dump();
        EXPECT_EQ(answer.error(), AgentError::make(c.code, c.message)) << c.name;
        EXPECT_EQ(a.drive->steps.load(), 0u) << c.name;
    }
    EXPECT_EQ(calls_of("clipboard_history_enabled") + calls_of("process_alive"), 0u);
}

TEST_F(ReadChannelHandler, AnUnreadableReasonIsCutAfter200Characters) {
    std::string key;
    for (int i = 0; i < 300; ++i) key += "ş";
    std::string expected = "Kanal isteği okunamadı: unknown field `";
    for (int i = 0; i < 185; ++i) expected += "ş";
    expected += "…";
    auto answer = handle_drive_read_channel(make(true), json{{"channel", value_of}, {key, 1}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().message, expected);
}

TEST_F(ReadChannelHandler, TheStopFlagAnswersBeforeTheHistoryCheck) {
    Agent& a = make(true);
    script->clipboard_history = true;
    a.drive->stopped = true;
    auto answer = handle_drive_read_channel(a, json{{"channel", table_channel()}, {"allowClipboard", true}});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, stopped_outcome());
    EXPECT_EQ(calls_of("clipboard_history_enabled"), 0u);
    EXPECT_EQ(a.drive->steps.load(), 0u);

    a.drive->stopped = false;
    auto refused = handle_drive_read_channel(a, json{{"channel", table_channel()}, {"allowClipboard", true}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), AgentError::make(ErrorCode::ClipboardHistoryOn, clipboard_history_on_message));
    EXPECT_EQ(a.drive->steps.load(), 0u);
}

TEST_F(ReadChannelHandler, APassingRequestRunsAsADriveJobAndIsRecorded) {
    Agent& a = make(false);
    // valueOf ignores the clipboard consent; the job finds the target gone before anything else.
    script->dead.insert(target_pid);
    auto answer = handle_drive_read_channel(a, json{{"channel", value_of}, {"allowClipboard", true}});
    ASSERT_TRUE(answer.has_value()) << answer.error().message;
    EXPECT_EQ((*answer)["reason"], "TARGET_GONE");
    EXPECT_EQ((*answer)["system"], true);
    EXPECT_EQ(a.drive->steps.load(), 1u);
    EXPECT_EQ(a.drive->last(), (json{{"ok", false}, {"reason", "TARGET_GONE"}, {"rung", nullptr}}));
    EXPECT_EQ(calls_of("clipboard_history_enabled"), 0u);
}

TEST(ReadChannelBudget, TimeoutsAddUpWithTenSeconds) {
    ChannelRequest request;
    request.timeout_ms = 120000;
    request.manual_timeout_ms = 600000;
    EXPECT_EQ(read_channel_budget(request), 730s);
    request.timeout_ms.reset();
    request.manual_timeout_ms = UINT64_MAX;
    // Held where the worker's time-out can still count it.
    EXPECT_EQ(read_channel_budget(request),
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max()));
}

}  // namespace read_channel_request_test
}  // namespace helvo::agent
