#include <gtest/gtest.h>

#include "backend/backend.h"
#include "backend/linux/no_desktop.h"
#include "core/records.h"

namespace helvo::agent {
namespace {

using Cells = std::vector<std::string>;

TEST(HeaderCells, FirstLineSplitAtTabs) {
    struct Case {
        std::string text;
        Cells cells;
    } cases[] = {
        {"a\tb\r\r\nmore\tcells", {"a", "b"}},
        {"", {}},
        {"\nsecond", {}},
        {"\r\r\n", {}},
        {"only", {"only"}},
        {"a\t\tb\t", {"a", "", "b", ""}},
        {"ç\tİ", {"ç", "İ"}},
    };
    for (const auto& c : cases) EXPECT_EQ(header_cells(c.text), c.cells) << c.text;
}

TEST(HeaderCells, CapsAt200WithTheRestInTheLastCell) {
    std::string line;
    for (int i = 0; i < 250; ++i) line += (i ? "\t" : "") + std::to_string(i);
    auto cells = header_cells(line + "\nnext");
    ASSERT_EQ(cells.size(), 200u);
    EXPECT_EQ(cells[198], "198");
    std::string rest;
    for (int i = 199; i < 250; ++i) rest += (i > 199 ? "\t" : "") + std::to_string(i);
    EXPECT_EQ(cells[199], rest);
}

TEST(TableShape, MeasuresCharactersRowsAndColumns) {
    struct Case {
        std::string text;
        TableShape shape;
    } cases[] = {
        {"a\tb\tc\r\nd\te\r\n\r\n", {14, 2, 3}},
        {"", {0, 0, 0}},
        {"\r\n\n", {3, 0, 0}},
        {"single", {6, 1, 1}},
        {"ğü\tşç", {5, 1, 2}},        // characters, not bytes
        {"x\n\ny\tz\tw", {8, 3, 3}},  // an empty line in the middle still counts
        {"a\r\tb", {4, 1, 2}},        // a carriage return inside a line is an ordinary character
    };
    for (const auto& c : cases) EXPECT_EQ(table_shape_of_text(c.text), c.shape) << c.text;
    EXPECT_EQ(table_shape_to_json({14, 2, 3}).dump(), R"({"columns":3,"length":14,"rows":2})");
}

TEST(MessageProbe, ResultsAndTheirJson) {
    auto ok = message_probe_text(ProbeMessage::wm_gettext, "a\tb\r\nc");
    EXPECT_TRUE(ok.responded);
    EXPECT_EQ(ok.length, 6u);
    EXPECT_EQ(ok.rows, 2u);
    EXPECT_EQ(ok.columns, 2u);
    EXPECT_FALSE(ok.reason);

    auto failed = message_probe_failure(ProbeMessage::wm_copy, "no-hwnd");
    EXPECT_EQ(serialize_message_probe_result({ok, failed}).dump(),
              R"([{"columns":2,"length":6,"message":"WM_GETTEXT","responded":true,"rows":2},)"
              R"({"message":"WM_COPY","reason":"no-hwnd","responded":false}])");
}

TEST(MessageProbe, ReadsProbeMessages) {
    struct Case {
        const char* json;
        std::optional<ProbeMessage> expected;
        const char* error_part;
    } cases[] = {
        {R"("WM_GETTEXT")", ProbeMessage::wm_gettext, ""},
        {R"("WM_COPY")", ProbeMessage::wm_copy, ""},
        {R"({"WM_COPY": null})", ProbeMessage::wm_copy, ""},
        {R"("wm_copy")", std::nullopt, "unknown variant `wm_copy`"},
        {R"({"WM_COPY": 1})", std::nullopt, "invalid type"},
        {R"({"WM_COPY": null, "WM_GETTEXT": null})", std::nullopt, "invalid type"},
        {"5", std::nullopt, "invalid type: integer `5`"},
        {"null", std::nullopt, "invalid type: null"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(read_probe_message(nlohmann::json::parse(c.json), &error), c.expected) << c.json;
        EXPECT_NE(error.find(c.error_part), std::string::npos) << c.json << " -> " << error;
    }
}

TEST(ClipboardShapeJson, PresentAndAbsentMembers) {
    ClipboardShape without_text;
    without_text.owner = ClipboardShape::Owner::target;
    without_text.sequence = 41;
    without_text.formats = {"CF_BITMAP", "CF_DIB"};
    EXPECT_EQ(serialize_clipboard_shape(without_text).dump(),
              R"({"formats":["CF_BITMAP","CF_DIB"],"headerLooksLikeData":false,"owner":"target","sequence":41})");

    ClipboardShape with_text = without_text;
    with_text.text = TableShape{5, 1, 2};
    with_text.header = Cells{"Ad", "Soyad"};
    EXPECT_EQ(serialize_clipboard_shape(with_text).dump(),
              R"({"formats":["CF_BITMAP","CF_DIB"],"header":["Ad","Soyad"],"headerLooksLikeData":false,)"
              R"("owner":"target","sequence":41,"text":{"columns":2,"length":5,"rows":1}})");
}

TEST(Integrity, ElevationRule) {
    using L = IntegrityLevel;
    struct Case {
        TargetIntegrity target;
        L own;
        bool elevated;
    } cases[] = {
        {{false, L::high}, L::medium, true},
        {{false, L::medium}, L::medium, false},
        {{false, L::system}, L::high, true},
        {{true, L::unknown}, L::system, true},  // unreadable token, whatever the levels
        {{true, L::low}, L::high, true},
        {{false, L::unknown}, L::low, false},  // unknown never elevates by rank
        {{false, L::low}, L::unknown, true},   // an agent of unknown level sees every known level above it
        {{false, L::unknown}, L::unknown, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_elevated(c.target, c.own), c.elevated)
            << integrity_level_name(c.target.level) << " vs " << integrity_level_name(c.own);
}

TEST(Names, ClickKindsKeysAndPatterns) {
    EXPECT_EQ(click_kind_name(ClickKind::click), "Click");
    EXPECT_EQ(click_kind_name(ClickKind::double_click), "DoubleClick");
    EXPECT_EQ(click_kind_name(ClickKind::right_click), "RightClick");

    for (const char* name :
         {"Enter", "Ctrl+A", "Ctrl+C", "Up", "Down", "Left", "Right", "Home", "End", "PageUp", "PageDown"}) {
        auto key = named_key_stroke(name);
        ASSERT_TRUE(key) << name;
        EXPECT_EQ(key_stroke_name(*key), name);
    }
    EXPECT_FALSE(named_key_stroke("Char"));
    EXPECT_FALSE(named_key_stroke("enter"));
    auto emoji = KeyStroke::of_char(U'\U0001F600');
    EXPECT_EQ(key_stroke_name(emoji), "Char");
    EXPECT_EQ(emoji.character, U'\U0001F600');

    EXPECT_EQ(pattern_of_action(PatternAction::Kind::set_value), "Value");
    EXPECT_EQ(pattern_of_action(PatternAction::Kind::select), "SelectionItem");
    EXPECT_EQ(pattern_of_action(PatternAction::Kind::collapse), "ExpandCollapse");
}

TEST(Platform, ThirtyCapabilitiesInTheirOrder) {
    const auto& caps = capability_list();
    ASSERT_EQ(caps.size(), 30u);
    EXPECT_EQ(caps.front(), "targets.list");
    EXPECT_EQ(caps[14], "resolve");
    EXPECT_EQ(caps[15], "drive.step");
    EXPECT_EQ(caps[21], "drive.where");
    EXPECT_EQ(caps.back(), "drive.click.offset");
}

TEST(TreeLimitsBudget, ZeroNodesIsOne) {
    EXPECT_EQ((TreeLimits{0, 3, false, false}).budget(), 1u);
    EXPECT_EQ((TreeLimits{3000, 8, false, false}).budget(), 3000u);
}

}  // namespace
}  // namespace helvo::agent

namespace helvo::agent {
namespace {

ClipboardReading target_reading(std::vector<std::string> header) {
    ClipboardReading r;
    r.owner_pid = 40;
    r.sequence = 7;
    r.formats = {"CF_UNICODETEXT", "HTML Format", "Hasta 10000000146", "CF_LOCALE"};
    r.text = TableShape{120, 4, 3};
    r.header = std::move(header);
    return r;
}

TEST(ClipboardShapeReply, OnlyTheTargetsClipboardIsDescribed) {
    ClipboardReading none = target_reading({"Ad"});
    none.owner_pid.reset();
    ClipboardReading other = target_reading({"Ad"});
    other.owner_pid = 41;
    for (const auto& [reading, owner] : {std::pair{none, "none"}, std::pair{other, "other"}}) {
        EXPECT_EQ(serialize_clipboard_shape(clipboard_shape_reply(reading, 40)).dump(),
                  std::string(R"({"formats":[],"headerLooksLikeData":false,"owner":")") + owner + R"(","sequence":7})");
    }
}

TEST(ClipboardShapeReply, TargetHeaderFormatsAndData) {
    auto plain = clipboard_shape_reply(target_reading({"Ad", "Soyad", "Doğum Tarihi"}), 40);
    EXPECT_EQ(plain.owner, ClipboardShape::Owner::target);
    EXPECT_EQ(plain.text, (TableShape{120, 4, 3}));
    EXPECT_EQ(plain.formats, (Cells{"CF_UNICODETEXT", "HTML Format", "Hasta [TC]", "CF_LOCALE"}));
    EXPECT_EQ(plain.header, (Cells{"Ad", "Soyad", "Doğum Tarihi"}));
    EXPECT_FALSE(plain.header_looks_like_data);

    // A first line that holds data (a date, an identity number) is not shown at all.
    auto data = clipboard_shape_reply(target_reading({"Ayşe", "15.03.1980"}), 40);
    EXPECT_FALSE(data.header);
    EXPECT_TRUE(data.header_looks_like_data);

    auto no_cells = clipboard_shape_reply(target_reading({}), 40);
    EXPECT_FALSE(no_cells.header);
    EXPECT_FALSE(no_cells.header_looks_like_data);
}

}  // namespace
}  // namespace helvo::agent

namespace helvo::agent {
namespace {

TEST(NoDesktopFactory, EveryBackendFailsWithUnsupportedPlatform) {
    auto factory = make_no_desktop_factory("linux");
    EXPECT_EQ(factory->describe_platform().name, "linux");
    EXPECT_TRUE(factory->describe_platform().capabilities.empty());
    EXPECT_EQ(factory->event_source(), nullptr);
    ASSERT_NE(factory->keep_awake(), nullptr);
    factory->keep_awake()->set_awake(true);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto backend = factory->create_backend();
        ASSERT_FALSE(backend);
        EXPECT_EQ(backend.error().code, ErrorCode::UnsupportedPlatform);
        EXPECT_EQ(backend.error().message, no_desktop_backend_message);
    }
}

}  // namespace
}  // namespace helvo::agent
