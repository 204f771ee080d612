#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "backend/windows/logic/element_props.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::win;

// An element whose reads are scripted; every read not scripted fails. Records which reads were asked.
class ScriptedProps final : public PropertySource {
public:
    std::optional<RawRect> rect;
    std::optional<std::uint64_t> hwnd;
    std::set<std::int32_t> flags;
    std::optional<std::string> cls, nm, aid;
    std::optional<std::int32_t> type;
    std::optional<bool> enabled, offscreen;
    std::optional<std::string> value, document;
    std::optional<std::string> description, legacy_value;
    std::optional<std::int32_t> role;
    std::optional<std::uint32_t> state;
    std::vector<std::string> asked;
    int document_limit = 0;

    std::optional<RawRect> bounding_rectangle() override { return rect; }
    std::optional<std::uint64_t> native_window_handle() override { return hwnd; }
    bool cached_flag(std::int32_t id) override { return flags.count(id) != 0; }
    std::optional<std::string> class_name() override { return cls; }
    std::optional<std::int32_t> control_type() override { return type; }
    std::optional<std::string> name() override { return nm; }
    std::optional<std::string> automation_id() override { return aid; }
    std::optional<bool> is_enabled() override { return enabled; }
    std::optional<bool> is_offscreen() override { return offscreen; }
    std::optional<std::string> value_text() override { return value; }
    std::optional<std::string> document_text(int limit) override {
        asked.push_back("document");
        document_limit = limit;
        return document;
    }
    std::optional<std::string> live_provider_description() override { return ask("live description", description); }
    std::optional<std::int32_t> live_legacy_role() override { return ask("live role", role); }
    std::optional<std::uint32_t> live_legacy_state() override { return ask("live state", state); }
    std::optional<std::string> live_legacy_value() override { return ask("live value", legacy_value); }
    std::optional<std::string> cached_provider_description() override { return ask("cached description", description); }
    std::optional<std::int32_t> cached_legacy_role() override { return ask("cached role", role); }
    std::optional<std::uint32_t> cached_legacy_state() override { return ask("cached state", state); }
    std::optional<std::string> cached_legacy_value() override { return ask("cached value", legacy_value); }

private:
    template <class T>
    T ask(const char* what, const T& answer) {
        asked.emplace_back(what);
        return answer;
    }
};

TEST(WindowsElementProps, EveryUnreadablePropertyTakesItsFallback) {
    ScriptedProps source;
    const ElementProps props = read_element_props(source, LegacyRead::live);
    ElementProps expected;
    expected.control_type = "Custom";
    expected.enabled = true;  // a disabled element whose state cannot be read counts as enabled
    expected.visible = true;
    EXPECT_EQ(props, expected);
    EXPECT_TRUE(source.asked.empty());
}

TEST(WindowsElementProps, CachedReadsFillTheRecord) {
    ScriptedProps source;
    source.rect = RawRect{10, 20, 110, 70};
    source.hwnd = 0x2A;
    source.cls = "Edit";
    source.nm = "Hasta adı";
    source.aid = "txtAd";
    source.type = 50004;
    source.enabled = false;
    source.offscreen = true;
    source.value = "12";
    // Reported in another order than the table's: the record keeps the table's order.
    source.flags = {30090, 30043, 30040, 30031};
    const ElementProps props = read_element_props(source, LegacyRead::live);
    EXPECT_EQ(props.bounds, (PixelRect{10, 20, 100, 50}));
    EXPECT_EQ(props.window_handle, 0x2Au);
    EXPECT_TRUE(props.has_hwnd);
    EXPECT_EQ(props.class_name, "Edit");
    EXPECT_EQ(props.control_type, "Edit");
    EXPECT_EQ(props.name, "Hasta adı");
    EXPECT_EQ(props.automation_id, "txtAd");
    EXPECT_FALSE(props.enabled);
    EXPECT_FALSE(props.visible);
    EXPECT_EQ(props.patterns, (std::vector<std::string>{"Invoke", "Value", "Text", "LegacyIAccessible"}));
    EXPECT_EQ(props.value, "12");
    EXPECT_TRUE(source.asked.empty());  // a cached value needs no text pattern

    source.rect = RawRect{5, 5, 5, 5};
    EXPECT_EQ(read_element_props(source, LegacyRead::live).bounds, (PixelRect{5, 5, 0, 0}));
    source.rect = RawRect{INT32_MIN, 0, INT32_MAX, 0};
    EXPECT_EQ(read_element_props(source, LegacyRead::live).bounds, (PixelRect{INT32_MIN, 0, INT32_MAX, 0}));
}

TEST(WindowsElementProps, ControlTypeNames) {
    const std::map<std::int32_t, std::string> cases = {
        {50000, "Button"},       {50004, "Edit"},     {50007, "ListItem"}, {50023, "Tree"},   {50024, "TreeItem"},
        {50025, "Custom"},       {50028, "DataGrid"}, {50030, "Document"}, {50032, "Window"}, {50034, "Header"},
        {50039, "SemanticZoom"}, {50040, "AppBar"},   {49999, "Custom"},   {50041, "Custom"}, {0, "Custom"},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(control_type_name(id), name) << id;
    EXPECT_EQ(control_type_name(std::nullopt), "Custom");
    std::set<std::string_view> distinct;
    for (std::int32_t id = 50000; id <= 50040; ++id) distinct.insert(*control_type_id_name(id));
    EXPECT_EQ(distinct.size(), 41u);
}

TEST(WindowsElementProps, ValueRule) {
    struct Case {
        std::int32_t type;
        std::optional<std::string> cached;
        std::optional<std::string> document;
        std::string value;
        bool document_asked;
    };
    const std::vector<Case> cases = {
        {50004, "12", "ignored", "12", false},  // an edit's cached value
        {50004, "", "from the document", "from the document", true},
        {50004, std::nullopt, "from the document", "from the document", true},  // unreadable value
        {50004, std::nullopt, std::nullopt, "", true},                          // no text pattern either
        {50030, "", "report text", "report text", true},                        // documents too
        {50000, "12", "text", "", false},                                       // a button never has a value
        {50020, "12", "text", "", false},
    };
    for (const Case& c : cases) {
        ScriptedProps source;
        source.type = c.type;
        source.value = c.cached;
        source.document = c.document;
        const ElementProps props = read_element_props(source, LegacyRead::live);
        EXPECT_EQ(props.value, c.value) << c.type << " " << c.cached.value_or("<none>");
        EXPECT_EQ(!source.asked.empty(), c.document_asked) << c.type << " " << c.cached.value_or("<none>");
        if (c.document_asked) {
            EXPECT_EQ(source.document_limit, 4096);
        }
    }
}

TEST(WindowsElementProps, LegacyTreeInfo) {
    struct Case {
        std::string description;
        std::string value;
        LegacyTreeInfo info;
    };
    const std::vector<Case> cases = {
        {"MSAA Proxy (unmanaged:uiautomationcore.dll)", "2", {LegacyKind::number, 2u, 0x400}},
        {"[pid:1,hwnd:0x1 Main:Nested [pid:1 MSAA Proxy]]", "0", {LegacyKind::number, 0u, 0x400}},
        {"MSAA Proxy", "64", {LegacyKind::number, 64u, 0x400}},
        {"MSAA Proxy", "65", {LegacyKind::no_number, std::nullopt, 0x400}},
        {"MSAA Proxy", "100", {LegacyKind::no_number, std::nullopt, 0x400}},
        {"MSAA Proxy", "1a", {LegacyKind::no_number, std::nullopt, 0x400}},
        {"MSAA Proxy", "", {LegacyKind::no_number, std::nullopt, 0x400}},
        {"MSAA Proxy", "-1", {LegacyKind::no_number, std::nullopt, 0x400}},
        {"Windows Forms provider", "2", {LegacyKind::none, std::nullopt, 0}},  // a modern framework's item
        {"msaa proxy", "2", {LegacyKind::none, std::nullopt, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(legacy_tree_info(c.description, c.value, 0x400), c.info) << c.value;
}

// The legacy reads cost live calls: only tree items ask, only through the proxy, and state and value only for an
// outline item. The batch walk takes the same reads from its cache.
TEST(WindowsElementProps, LegacyRuleAsksOnlyWhatItNeeds) {
    struct Case {
        std::int32_t type;
        LegacyRead mode;
        std::optional<std::string> description;
        std::optional<std::int32_t> role;
        LegacyKind kind;
        std::optional<std::uint32_t> level;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {50024,
         LegacyRead::live,
         "MSAA Proxy",
         36,
         LegacyKind::number,
         3u,
         {"live description", "live role", "live state", "live value"}},
        {50024,
         LegacyRead::cached,
         "MSAA Proxy",
         36,
         LegacyKind::number,
         3u,
         {"cached description", "cached role", "cached value", "cached state"}},
        {50024, LegacyRead::live, "MSAA Proxy", 34, LegacyKind::none, std::nullopt, {"live description", "live role"}},
        {50024, LegacyRead::live, "UIA provider", 36, LegacyKind::none, std::nullopt, {"live description"}},
        {50024, LegacyRead::live, std::nullopt, 36, LegacyKind::none, std::nullopt, {"live description"}},
        {50024, LegacyRead::cached, std::nullopt, 36, LegacyKind::none, std::nullopt, {"cached description"}},
        {50024,
         LegacyRead::live,
         "MSAA Proxy",
         std::nullopt,
         LegacyKind::none,
         std::nullopt,
         {"live description", "live role"}},
        {50024, LegacyRead::none, "MSAA Proxy", 36, LegacyKind::none, std::nullopt, {}},
        {50007, LegacyRead::live, "MSAA Proxy", 36, LegacyKind::none, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        ScriptedProps source;
        source.type = c.type;
        source.description = c.description;
        source.role = c.role;
        source.legacy_value = "3";
        source.state = 0x200;
        const ElementProps props = read_element_props(source, c.mode);
        SCOPED_TRACE(testing::Message() << c.type << " mode " << int(c.mode) << " " << c.description.value_or("-"));
        EXPECT_EQ(props.legacy_kind, c.kind);
        EXPECT_EQ(props.level, c.level);
        EXPECT_EQ(props.legacy_state, c.kind == LegacyKind::none ? 0u : 0x200u);
        EXPECT_EQ(source.asked, c.asked);
    }

    // State and value that cannot be read: state 0, and an empty value is no number.
    ScriptedProps source;
    source.type = 50024;
    source.description = "MSAA Proxy";
    source.role = 36;
    const ElementProps props = read_element_props(source, LegacyRead::live);
    EXPECT_EQ(props.legacy_kind, LegacyKind::no_number);
    EXPECT_EQ(props.legacy_state, 0u);
}

}  // namespace
