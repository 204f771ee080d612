#include <gtest/gtest.h>

#include "app_context.h"
#include "platform/window_fit.h"
#include "common/regex.h"

namespace helvo {
namespace {

const AssetTable& empty_table() {
    static const AssetTable table({}, {}, {});
    return table;
}

TEST(AppContext, ProductionPolicyIsTheExactDirectiveListInOrder) {
    EXPECT_EQ(content_policy_text(production_content_policy()),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
              "font-src 'self' data:; connect-src 'self' https://helvo.invalid; object-src 'none'; base-uri 'self'; "
              "form-action 'self'; frame-src 'none'");
}

TEST(AppContext, PageHashesGoIntoTheirDirectiveOnly) {
    ContentPolicy policy = add_policy_hashes(production_content_policy(), {{PolicyHash::Kind::script, "'sha256-AAA='"},
                                                                           {PolicyHash::Kind::style, "'sha256-BBB='"}});
    std::string text = content_policy_text(policy);
    EXPECT_NE(text.find("; script-src 'self' 'sha256-AAA='; "), std::string::npos) << text;
    EXPECT_NE(text.find("; style-src 'self' 'unsafe-inline' 'sha256-BBB='; "), std::string::npos) << text;
    EXPECT_EQ(text.find("default-src 'self' 'sha"), std::string::npos) << text;
}

TEST(AppContext, DevelopmentPolicyAllowsInlineScriptAndTheLocalServer) {
    std::string text = content_policy_text(development_content_policy());
    EXPECT_NE(text.find("script-src 'self' 'unsafe-inline';"), std::string::npos) << text;
    EXPECT_NE(text.find("connect-src 'self' https://helvo.invalid http://127.0.0.1:5173 ws://127.0.0.1:5173;"),
              std::string::npos)
        << text;
}

TEST(AppContext, GeneratedRecordDescribesTheApplicationAndItsMainWindow) {
    AppContext context = generate_context(empty_table());
    EXPECT_EQ(context.identifier, "com.helvo.platform");
    EXPECT_EQ(context.product_name, "Helvo");
    EXPECT_EQ(context.version, "0.8.3");
    EXPECT_EQ(context.build_info.description, "İş Akışı Otomasyon Platformu");
    EXPECT_EQ(context.build_info.package_name, "helvo");
    EXPECT_EQ(context.build_info.version.major, 0u);
    EXPECT_EQ(context.build_info.version.minor, 8u);
    EXPECT_EQ(context.build_info.version.patch, 3u);
    EXPECT_EQ(context.assets, &empty_table());

    ASSERT_EQ(context.windows.size(), 1u);
    const WindowSettings& main = context.windows[0];
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.url, "index.html");
    EXPECT_EQ(main.title, "Helvo");
    EXPECT_EQ(main.size.width, 1200);
    EXPECT_EQ(main.size.height, 800);
    ASSERT_TRUE(main.min_size);
    EXPECT_EQ(main.min_size->width, 900);
    EXPECT_EQ(main.min_size->height, 600);
    EXPECT_FALSE(main.max_size);
    EXPECT_TRUE(main.resizable);
    EXPECT_TRUE(main.maximizable);
    EXPECT_FALSE(main.center);
    EXPECT_FALSE(main.zoom_hotkeys_enabled);
}

TEST(AppContext, UpdaterSettingsCarryTheEndpointTemplateAndAMinisignKey) {
    AppContext context = generate_context(empty_table());
    const auto& updater = context.plugins.at("updater");
    ASSERT_EQ(updater.at("endpoints").size(), 1u);
    std::string endpoint = updater.at("endpoints")[0];
    EXPECT_TRUE(endpoint.starts_with("https://"));
    EXPECT_TRUE(endpoint.ends_with("/releases/latest?target={{target}}-{{arch}}&current={{current_version}}"));

    std::string key = updater.at("pubkey");
    EXPECT_EQ(key.size(), 152u);
    // The key decodes to the two-line public-key file: a comment naming the key id, then the key line.
    auto decoded = [](std::string_view b64) {
        static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        unsigned buffer = 0;
        int bits = 0;
        for (char c : b64) {
            if (c == '=') break;
            buffer = (buffer << 6) | static_cast<unsigned>(alphabet.find(c));
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                out += static_cast<char>((buffer >> bits) & 0xFF);
            }
        }
        return out;
    }(key);
    EXPECT_TRUE(decoded.starts_with("untrusted comment: minisign public key ")) << decoded;
    auto newline = decoded.find('\n');
    ASSERT_NE(newline, std::string::npos);
    std::string key_line = decoded.substr(newline + 1);
    EXPECT_TRUE(key_line.starts_with("RWQ")) << key_line;  // "Ed" signature algorithm
    EXPECT_EQ(key_line.size(), 57u);                       // 56 characters and the line end
}

TEST(AppContext, ShellPatternAdmitsOnlyWebAddressesWithSomethingAfterTheSlashes) {
    AppContext context = generate_context(empty_table());
    std::string pattern = context.plugins.at("shell").at("open");
    auto regex = Regex::compile(pattern);
    ASSERT_TRUE(regex);
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/a", true}, {"http://x", true},    {"https://", false},
        {"file:///etc/passwd", false},   {"mailto:a@b", false}, {"ftp://example.org", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& [address, admitted] : cases) {
        auto matched = regex->is_match(address);
        ASSERT_TRUE(matched);
        EXPECT_EQ(*matched, admitted) << address;
    }
}

TEST(AppContext, SemanticVersionParsing) {
    auto v = parse_semantic_version("1.20.3-beta.1+build.5");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 1u);
    EXPECT_EQ(v->minor, 20u);
    EXPECT_EQ(v->patch, 3u);
    EXPECT_EQ(v->pre_release, "beta.1");
    EXPECT_EQ(v->build, "build.5");
    for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3+"}) {
        EXPECT_FALSE(parse_semantic_version(bad)) << bad;
    }
}

TEST(WindowFit, AWindowLargerThanTheWorkAreaIsCutToIt) {
    struct Case {
        const char* what;
        WindowSize area;
        WindowSize size;
        std::optional<WindowSize> min;
        bool fitted;
    };
    const Case cases[] = {
        {"room enough", {1920, 1040}, {1200, 800}, WindowSize{900, 600}, false},
        {"exactly the area", {1200, 800}, {1200, 800}, WindowSize{900, 600}, false},
        {"a laptop screen less its panel", {1366, 705}, {1200, 705}, WindowSize{900, 600}, true},
        {"smaller than the least size", {800, 560}, {800, 560}, WindowSize{800, 560}, true},
        {"no work area known", {0, 0}, {1200, 800}, WindowSize{900, 600}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fit = platform::fit_to_work_area({1200, 800}, WindowSize{900, 600}, c.area);
        EXPECT_EQ(fit.size.width, c.size.width);
        EXPECT_EQ(fit.size.height, c.size.height);
        ASSERT_TRUE(fit.min_size);
        EXPECT_EQ(fit.min_size->width, c.min->width);
        EXPECT_EQ(fit.min_size->height, c.min->height);
        EXPECT_EQ(fit.fitted, c.fitted);
    }
    EXPECT_FALSE(platform::fit_to_work_area({800, 600}, std::nullopt, {640, 480}).min_size) << "none asked, none set";
}

}  // namespace
}  // namespace helvo
