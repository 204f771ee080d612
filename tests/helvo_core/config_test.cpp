#include "test_paths.h"
#include "services/config.h"

#include <gtest/gtest.h>

#include <functional>

#include "services/diagnostics/log.h"
#include "test_support.h"

namespace helvo::services {
namespace {

namespace fs = std::filesystem;
using helvo::testing::read_file;
using helvo::testing::ScopedEnv;
using helvo::testing::TempDir;
using helvo::testing::write_file;
using nlohmann::json;

fs::path fixture(std::string_view name) {
    return fs::path(helvo::testing::source_path("/tests/helvo_core/fixtures")) / name;
}

// The smallest document that reads: the four required sections with their required fields.
json minimal_document() {
    return json::parse(R"({
        "general": {"language": "tr", "startMinimized": false, "closeToTray": true},
        "hbys": {"url": "http://hbys/"},
        "alarm": {"alarm_duration_seconds": 120, "snooze_duration_minutes": 10, "reminder_minutes": 30,
                  "alarm_sound": "classic", "alarm_volume": 80, "email_on_arrival": false,
                  "polling_interval_seconds": 60},
        "email": {"smtp_host": "smtp.mail.test", "smtp_port": 587, "username": "", "password": "",
                  "recipient": ""}
    })");
}

TEST(ConfigFileForm, DefaultsAreWrittenInTheExactForm) {
    EXPECT_EQ(write_config_text(default_config()), read_file(fixture("default_config.json")));
    EXPECT_EQ(default_cloud_config().api_url.size(), 21u);
    EXPECT_EQ(default_config().hbys.url.size(), 12u);
    EXPECT_EQ(default_config().email.smtp_host.size(), 14u);
}

TEST(ConfigFileForm, ReadingThenWritingRestoresModelOrderAndDropsExtraKeys) {
    auto read = read_config_text(read_file(fixture("unordered_config.json")));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(write_config_text(*read), read_file(fixture("unordered_config.expected.json")));
    // The written form reads back to the same record.
    auto again = read_config_text(write_config_text(*read));
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, *read);
}

TEST(ConfigReading, FieldRulesTable) {
    struct Case {
        std::string_view what;
        std::function<void(json&)> change;
        std::string_view error;  // expected start of the error; empty when the read succeeds
        std::function<void(const HelvoConfig&)> check = nullptr;
    };
    const Case cases[] = {
        {"minimal", [](json&) {}, "",
         [](const HelvoConfig& c) {
             EXPECT_EQ(c.cloud, default_cloud_config());
             EXPECT_EQ(c.automations, json::object());
             EXPECT_TRUE(c.alarm.notifications.empty());
         }},
        {"cloud without defaulted fields",
         [](json& d) {
             d["cloud"] = {{"apiUrl", "https://x"}};
         },
         "",
         [](const HelvoConfig& c) {
             EXPECT_EQ(c.cloud.api_url, "https://x");
             EXPECT_EQ(c.cloud.refresh_interval_sec, 86400u);
             EXPECT_TRUE(c.cloud.known_emails.empty());
         }},
        {"extra keys anywhere",
         [](json& d) {
             d["x"] = 1;
             d["hbys"]["accounts"] = json::array({1});
         },
         ""},
        {"positional section",
         [](json& d) {
             d["general"] = json::array({"en", true, false});
         },
         "", [](const HelvoConfig& c) { EXPECT_EQ(c.general.language, "en"); }},
        {"widest values",
         [](json& d) {
             d["alarm"]["alarm_volume"] = 4294967295u;
             d["email"]["smtp_port"] = 65535;
             d["cloud"] = {{"apiUrl", ""}, {"refreshIntervalSec", 18446744073709551615u}};
         },
         ""},
        {"section missing", [](json& d) { d.erase("email"); }, "missing field `email`"},
        {"cloud without apiUrl", [](json& d) { d["cloud"] = json::object(); }, "missing field `apiUrl`"},
        {"alarm without sound", [](json& d) { d["alarm"].erase("alarm_sound"); }, "missing field `alarm_sound`"},
        {"port too wide", [](json& d) { d["email"]["smtp_port"] = 70000; },
         "invalid value: integer `70000`, expected u16"},
        {"u32 too wide", [](json& d) { d["alarm"]["alarm_duration_seconds"] = 4294967296u; },
         "invalid value: integer `4294967296`, expected u32"},
        {"negative", [](json& d) { d["alarm"]["alarm_volume"] = -1; }, "invalid value: integer `-1`, expected u32"},
        {"fraction", [](json& d) { d["alarm"]["reminder_minutes"] = 30.0; },
         "invalid type: floating point `30.0`, expected u32"},
        {"null text", [](json& d) { d["general"]["language"] = nullptr; }, "invalid type: null, expected a string"},
        {"null for a defaulted field", [](json& d) { d["alarm"]["notifications"] = nullptr; },
         "invalid type: null, expected a sequence"},
        {"null cloud", [](json& d) { d["cloud"] = nullptr; }, "invalid type: null, expected struct CloudConfig"},
        {"null automations", [](json& d) { d["automations"] = nullptr; }, "invalid type: null, expected a map"},
        {"automations as array", [](json& d) { d["automations"] = json::array(); },
         "invalid type: sequence, expected a map"},
        {"boolean as text", [](json& d) { d["general"]["closeToTray"] = "true"; },
         R"(invalid type: string "true", expected a boolean)"},
        {"known email not text",
         [](json& d) {
             d["cloud"] = {{"apiUrl", ""}, {"knownEmails", {1}}};
         },
         "invalid type: integer `1`, expected a string"},
        {"positional section too short", [](json& d) { d["general"] = json::array({"en"}); },
         "invalid length 1, expected struct GeneralConfig with 3 elements"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json document = minimal_document();
        c.change(document);
        const std::string text = document.dump(2);
        const auto from_text = read_config_text(text);
        const auto from_value = read_config_value(document);
        if (c.error.empty()) {
            ASSERT_TRUE(from_text.has_value()) << from_text.error();
            ASSERT_TRUE(from_value.has_value()) << from_value.error();
            EXPECT_EQ(*from_text, *from_value);
            if (c.check) c.check(*from_text);
        } else {
            ASSERT_FALSE(from_text.has_value());
            ASSERT_FALSE(from_value.has_value());
            EXPECT_TRUE(from_text.error().starts_with(std::string(c.error) + " at line ")) << from_text.error();
            EXPECT_EQ(from_value.error(), c.error);
        }
    }
}

TEST(ConfigReading, TextOnlyRules) {
    const std::string good = minimal_document().dump();
    EXPECT_TRUE(read_config_text(good).has_value());
    const std::pair<std::string, std::string_view> refused[] = {
        {"\xEF\xBB\xBF" + good, "expected value"},
        {"/* c */" + good, "expected value"},
        {good + "x", "trailing characters"},
        {R"({"general":{"language":"tr","language":"en"}})", "duplicate field `language`"},
    };
    for (const auto& [text, error] : refused) {
        const auto read = read_config_text(text);
        ASSERT_FALSE(read.has_value()) << text;
        EXPECT_TRUE(read.error().starts_with(error)) << read.error();
    }
    // The error names where the problem is.
    const auto placed = read_config_text("{\n  \"general\": {\"language\": null}\n}");
    ASSERT_FALSE(placed.has_value());
    EXPECT_EQ(placed.error(), "invalid type: null, expected a string at line 2 column 30");
}

TEST(ConfigReading, DepthLimitIs127LevelsForTextAndValues) {
    // The top-level object is level 1 and "automations" level 2, so 125 arrays inside it reach 127.
    const auto with_arrays = [](std::size_t arrays) {
        json document = minimal_document();
        json inner = json::array();
        for (std::size_t i = 1; i < arrays; ++i) inner = json::array({inner});
        document["automations"] = {{"deep", inner}};
        return document;
    };
    const json ok = with_arrays(125);
    const json too_deep = with_arrays(126);
    EXPECT_TRUE(read_config_text(ok.dump()).has_value());
    EXPECT_TRUE(read_config_value(ok).has_value());
    const auto text_error = read_config_text(too_deep.dump());
    ASSERT_FALSE(text_error.has_value());
    EXPECT_TRUE(text_error.error().starts_with("recursion limit exceeded")) << text_error.error();
    EXPECT_EQ(read_config_value(too_deep).error(), "recursion limit exceeded");

    // A value from the page can be far deeper: measuring it must not recurse (built by moves; a copy would).
    json abyss = json::array();
    for (int i = 1; i < 1000000; ++i) {
        json outer = json::array();
        outer.push_back(std::move(abyss));
        abyss = std::move(outer);
    }
    json document = minimal_document();
    document["automations"] = json::object();
    document["automations"]["deep"] = std::move(abyss);
    EXPECT_EQ(read_config_value(document).error(), "recursion limit exceeded");
}

TEST(ConfigLoad, MissingOrRefusedFilesGiveDefaults) {
    TempDir dir;
    const fs::path file = dir.path() / "helvo" / "config.json";
    auto missing = load_config_file(file);
    EXPECT_EQ(missing.config, default_config());
    EXPECT_FALSE(missing.refused_file);
    EXPECT_FALSE(fs::exists(file.parent_path()));

    fs::create_directories(file.parent_path());
    json valid = minimal_document();
    valid["alarm"]["alarm_volume"] = 7;
    write_file(file, valid.dump());
    auto loaded = load_config_file(file);
    EXPECT_EQ(loaded.config.alarm.alarm_volume, 7u);
    EXPECT_FALSE(loaded.refused_file);

    for (const std::string& bad :
         {std::string("{\"general\": 1}"), std::string("\xFF\xFE"), std::string("{\"general\": \"\xC3\"}")}) {
        write_file(file, bad);
        auto refused = load_config_file(file);
        EXPECT_EQ(refused.config, default_config());
        EXPECT_TRUE(refused.refused_file);
        EXPECT_EQ(read_file(file), bad);  // never touched by loading
    }
}

TEST(ConfigLoad, PathFollowsTheRoamingFolder) {
    TempDir dir;
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().string());
        EXPECT_EQ(config_file_path(), dir.path() / "helvo" / "config.json");
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(config_file_path(), fs::path(".config") / "helvo" / "config.json");
}

class ConfigStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file = dir.path() / "helvo" / "config.json";
    ConfigStore store{LoadedConfig{default_config(), false}, file};
};

TEST_F(ConfigStoreTest, GetSectionByExactName) {
    EXPECT_EQ(store.get_section("hbys"), json({{"url", "http://hbys/"}}));
    for (const std::string_view key : {"HBYS", "cloud.apiUrl", "", "hbys "}) {
        EXPECT_EQ(store.get_section(key), std::nullopt) << key;
    }
    ASSERT_TRUE(store.set_section("automations", json::parse(R"({"b": {"y": 1, "x": 2}, "a": 0})")).has_value());
    const auto automations = store.get_section("automations");
    ASSERT_TRUE(automations.has_value());
    EXPECT_EQ(automations->dump(), R"({"a":0,"b":{"x":2,"y":1}})");
}

TEST_F(ConfigStoreTest, SetSectionReplacesWithDefaultsAndSaves) {
    ASSERT_TRUE(store.set_section("cloud", {{"apiUrl", "https://a"}, {"knownEmails", {"x@y"}}}).has_value());
    ASSERT_TRUE(store.set_section("cloud", {{"apiUrl", "https://b"}, {"junk", 1}}).has_value());
    EXPECT_EQ(store.snapshot().cloud, (CloudConfig{"https://b", 86400, {}}));
    const auto saved = read_config_text(read_file(file));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->cloud, (CloudConfig{"https://b", 86400, {}}));
    EXPECT_EQ(read_file(file), write_config_text(store.snapshot()));
}

TEST_F(ConfigStoreTest, RefusedValuesChangeNothing) {
    ASSERT_TRUE(store.set_section("hbys", {{"url", "http://h/"}}).has_value());
    const std::string saved = read_file(file);
    struct Case {
        std::string_view key;
        json value;
        std::string_view error;
    };
    json alarm = minimal_document()["alarm"];
    alarm.erase("alarm_sound");
    const Case cases[] = {
        {"alarm", alarm, "missing field `alarm_sound`"},
        {"automations", json::array(), "invalid type: sequence, expected a map"},
        {"cloud", nullptr, "invalid type: null, expected struct CloudConfig"},
        {"email",
         [] {
             json e = minimal_document()["email"];
             e["smtp_port"] = 70000;
             return e;
         }(),
         "invalid value: integer `70000`, expected u16"},
    };
    for (const auto& c : cases) {
        const auto result = store.set_section(c.key, c.value);
        ASSERT_FALSE(result.has_value()) << c.key;
        EXPECT_EQ(result.error(), c.error);
    }
    EXPECT_EQ(store.snapshot().hbys.url, "http://h/");
    EXPECT_EQ(read_file(file), saved);
}

// Every value has a limit: one past it is refused with a text that names it, and neither the record nor the file
// changes; a value at the limit is taken. (An HBYS address of megabytes was taken, and the file rewritten with it
// at every change.)
TEST_F(ConfigStoreTest, ValuesPastTheirLimitsAreRefusedAndChangeNothing) {
    ASSERT_TRUE(store.set_section("hbys", {{"url", "http://h/"}}).has_value());
    const std::string saved = read_file(file);
    const HelvoConfig before = store.snapshot();
    const auto section_with = [](std::string_view key, std::string_view field, json value) {
        json section = minimal_document().value(std::string(key), json::object());
        section[std::string(field)] = std::move(value);
        return section;
    };
    // A text of `n` characters, each of two bytes: the limit counts characters.
    const auto text = [](std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += "ş";
        return out;
    };
    const json entry_too_large = {{"metin", std::string(16 * 1024, 'x')}};
    // Small in compact form, large as written: every level of nesting indents each of its lines two blanks more.
    const auto nested = [](std::size_t depth, std::size_t leaves) {
        json value = json(std::vector<int>(leaves, 0));
        for (std::size_t i = 0; i < depth; ++i) value = json::array({std::move(value)});
        return value;
    };
    const json entry_nested_deep = nested(100, 2000);
    ASSERT_LT(entry_nested_deep.dump().size(), 16u * 1024);
    struct Case {
        std::string_view key;
        json value;
        std::string_view error;
    };
    const Case cases[] = {
        {"hbys", section_with("hbys", "url", "http://h/" + std::string(4'000'000, 'a')),
         "HBYS adresi çok uzun: en fazla 2048 karakter olabilir."},
        {"hbys", section_with("hbys", "url", text(2049)), "HBYS adresi çok uzun: en fazla 2048 karakter olabilir."},
        {"cloud", {{"apiUrl", text(2049)}}, "Bulut adresi çok uzun: en fazla 2048 karakter olabilir."},
        {"cloud",
         {{"apiUrl", "https://a"}, {"knownEmails", json::array({text(257)})}},
         "Bilinen e-posta adresi çok uzun: en fazla 256 karakter olabilir."},
        {"cloud",
         {{"apiUrl", "https://a"}, {"knownEmails", json(std::vector<std::string>(101, "a@b"))}},
         "Bilinen e-posta listesi çok uzun: en fazla 100 adres olabilir."},
        {"general", section_with("general", "language", text(257)), "Dil çok uzun: en fazla 256 karakter olabilir."},
        {"alarm", section_with("alarm", "alarm_sound", text(257)),
         "Alarm sesi çok uzun: en fazla 256 karakter olabilir."},
        {"alarm", section_with("alarm", "notifications", json(std::vector<json>(101, json::object()))),
         "Bildirim listesi çok uzun: en fazla 100 kayıt olabilir."},
        {"alarm", section_with("alarm", "scheduled_notifications", json::array({entry_too_large})),
         "Zamanlanmış bildirim listesi kaydı çok büyük: en fazla 16 KB olabilir."},
        {"email", section_with("email", "smtp_host", text(257)),
         "SMTP sunucusu çok uzun: en fazla 256 karakter olabilir."},
        {"email", section_with("email", "username", text(257)),
         "E-posta kullanıcı adı çok uzun: en fazla 256 karakter olabilir."},
        {"email", section_with("email", "recipient", text(257)),
         "Alıcı adresi çok uzun: en fazla 256 karakter olabilir."},
        {"automations",
         {{"vizit", {{"notlar", std::string(1024 * 1024, 'x')}}}},
         "Otomasyon ayarları çok büyük: en fazla 1 MB olabilir."},
        {"alarm", section_with("alarm", "notifications", json::array({entry_nested_deep})),
         "Bildirim listesi kaydı çok büyük: en fazla 16 KB olabilir."},
        {"automations", {{"vizit", nested(120, 8000)}}, "Otomasyon ayarları çok büyük: en fazla 1 MB olabilir."},
    };
    for (const auto& c : cases) {
        const auto result = store.set_section(c.key, c.value);
        ASSERT_FALSE(result.has_value()) << c.error;
        EXPECT_EQ(result.error(), c.error);
    }
    EXPECT_EQ(store.snapshot(), before);
    EXPECT_EQ(read_file(file), saved);

    // At the limits: taken.
    ASSERT_TRUE(store.set_section("hbys", section_with("hbys", "url", text(2048))).has_value());
    ASSERT_TRUE(store.set_section("email", section_with("email", "recipient", text(256))).has_value());
    ASSERT_TRUE(
        store.set_section("alarm", section_with("alarm", "notifications", json(std::vector<json>(100, json::object()))))
            .has_value());
    EXPECT_EQ(store.snapshot().hbys.url, text(2048));
}

// The free JSON limits count the bytes as written in the file, to the byte: a value written at exactly its limit is
// taken, one byte more is refused.
TEST_F(ConfigStoreTest, FreeJsonIsMeasuredAsWrittenToTheByte) {
    // An entry of the lists stands six blanks in, the automations two: each of their lines but the first is indented
    // that much more than the value alone.
    const auto entry_of = [](std::size_t written) {
        json entry = {{"metin", ""}};
        const std::size_t bare = write_pretty_json(entry).size() + 2 * 6;
        entry["metin"] = std::string(written - bare, 'x');
        return entry;
    };
    const auto automations_of = [](std::size_t written) {
        json value = {{"vizit", ""}};
        const std::size_t bare = write_pretty_json(value).size() + 2 * 2;
        value["vizit"] = std::string(written - bare, 'x');
        return value;
    };
    const std::size_t entry_limit = 16 * 1024, automations_limit = 1024 * 1024;
    const json alarm = minimal_document()["alarm"];
    const auto alarm_with = [&](json entry) {
        json section = alarm;
        section["notifications"] = json::array({std::move(entry)});
        return section;
    };
    EXPECT_TRUE(store.set_section("alarm", alarm_with(entry_of(entry_limit))).has_value());
    EXPECT_TRUE(store.set_section("automations", automations_of(automations_limit)).has_value());
    const HelvoConfig taken = store.snapshot();
    EXPECT_EQ(store.set_section("alarm", alarm_with(entry_of(entry_limit + 1))).error(),
              "Bildirim listesi kaydı çok büyük: en fazla 16 KB olabilir.");
    EXPECT_EQ(store.set_section("automations", automations_of(automations_limit + 1)).error(),
              "Otomasyon ayarları çok büyük: en fazla 1 MB olabilir.");
    EXPECT_EQ(store.snapshot(), taken);
}

// Each value within its limit, the file as a whole past its own: the change that would pass it is refused and
// changes nothing, whichever section it replaces.
TEST_F(ConfigStoreTest, TheWholeFileHasALimitOfItsOwn) {
    const json entry = {{"metin", std::string(16'000, 'x')}};
    json alarm = minimal_document()["alarm"];
    alarm["notifications"] = json(std::vector<json>(100, entry));
    alarm["scheduled_notifications"] = json(std::vector<json>(100, entry));
    ASSERT_TRUE(store.set_section("alarm", alarm).has_value());
    const std::string saved = read_file(file);
    const HelvoConfig before = store.snapshot();
    const json automations = {{"vizit", {{"notlar", std::string(1'040'000, 'x')}}}};
    const auto refused = store.set_section("automations", automations);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Ayarlar dosyası çok büyük: en fazla 4 MB olabilir.");
    EXPECT_EQ(store.snapshot(), before);
    EXPECT_EQ(read_file(file), saved);
    EXPECT_LE(saved.size(), config_max_file_bytes);
    // Room made in one section lets the other grow.
    alarm["scheduled_notifications"] = json::array();
    ASSERT_TRUE(store.set_section("alarm", alarm).has_value());
    ASSERT_TRUE(store.set_section("automations", automations).has_value());
    EXPECT_LE(read_file(file).size(), config_max_file_bytes);
}

TEST_F(ConfigStoreTest, UnknownKeyChangesNothingButRewritesTheFile) {
    fs::create_directories(file.parent_path());
    write_file(file, R"({"zzz": 1, "general": {"language": "tr", "startMinimized": false, "closeToTray": true}})");
    ASSERT_TRUE(store.set_section("Cloud", {{"apiUrl", "x"}}).has_value());
    EXPECT_EQ(store.snapshot(), default_config());
    EXPECT_EQ(read_file(file), read_file(fixture("default_config.json")));
}

// A save that fails leaves the old record in force, so the program never answers with a setting that the next start
// would not read; once the file can be written again, the same change goes through.
TEST(ConfigStoreSave, FailedSaveLeavesTheOldRecordInForce) {
    struct Case {
        std::string what;
        std::function<void(const fs::path& file)> block;
        std::string error;
    };
    const Case cases[] = {
        {"a folder at config.json", [](const fs::path& file) { fs::create_directories(file / "içi"); },
         "Is a directory (os error 21)"},
        {"a file where its folder should be",
         [](const fs::path& file) { write_file(file.parent_path(), "a file where the folder should be"); },
         "Not a directory (os error 20)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir.path() / "helvo" / "config.json";
        ConfigStore store(LoadedConfig{default_config(), false}, file);
        ASSERT_TRUE(store.set_section("hbys", {{"url", "http://old/"}}).has_value());
        fs::remove_all(file.parent_path());
        c.block(file);

        const auto result = store.set_section("hbys", {{"url", "http://new/"}});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(store.get_section("hbys"), json({{"url", "http://old/"}}));
        EXPECT_EQ(store.snapshot().hbys.url, "http://old/");

        fs::remove_all(file.parent_path());
        ASSERT_TRUE(store.set_section("hbys", {{"url", "http://new/"}}).has_value());
        EXPECT_EQ(store.get_section("hbys"), json({{"url", "http://new/"}}));
        EXPECT_EQ(read_config_text(read_file(file))->hbys.url, "http://new/");
    }
}

TEST(ConfigStoreSave, RefusedFileIsKeptAsideBeforeTheFirstSave) {
    TempDir dir;
    const fs::path file = dir.path() / "config.json";
    const std::string damaged = R"({"general": {"language": null}})";
    write_file(file, damaged);
    const fs::path kept = dir.path() / "config.json.bozuk-1700000000";
    ConfigStore store(load_config_file(file), file, [] { return std::int64_t{1700000000}; });

    // While the copy cannot be made, the damaged file is not overwritten and the change does not take effect.
    fs::create_directories(kept);
    const auto blocked = store.set_section("hbys", {{"url", "http://a/"}});
    ASSERT_FALSE(blocked.has_value());
    EXPECT_TRUE(blocked.error().starts_with("Okunamayan config.json yedeklenemedi: ")) << blocked.error();
    EXPECT_EQ(read_file(file), damaged);
    EXPECT_EQ(store.snapshot().hbys.url, default_config().hbys.url);

    fs::remove(kept);
    const std::string log_before = read_file(services::diagnostics::log_file_path());
    ASSERT_TRUE(store.set_section("hbys", {{"url", "http://b/"}}).has_value());
    EXPECT_EQ(read_file(kept), damaged);
    EXPECT_EQ(read_config_text(read_file(file))->hbys.url, "http://b/");
    const std::string logged = read_file(services::diagnostics::log_file_path()).substr(log_before.size());
    // The file copy of the line is scrubbed like every other, so the long digit run of the name is masked there.
    EXPECT_NE(logged.find("[WARN] [app:services::config] [config] okunamayan config.json, üzerine yazılmadan önce "
                          "config.json.bozuk-[REDACTED-ID] olarak saklandı"),
              std::string::npos)
        << logged;

    // Only the first save keeps a copy.
    ASSERT_TRUE(store.set_section("hbys", {{"url", "http://c/"}}).has_value());
    EXPECT_EQ(read_file(kept), damaged);
}

TEST(ConfigStoreSave, ModifyAndSaveWritesUnderOneHold) {
    TempDir dir;
    ConfigStore store(LoadedConfig{default_config(), false}, dir.path() / "config.json");
    ASSERT_TRUE(store
                    .modify_and_save([](HelvoConfig& c) {
                        c.email.password.clear();
                        c.email.username = "u";
                    })
                    .has_value());
    EXPECT_EQ(read_config_text(read_file(dir.path() / "config.json"))->email.username, "u");
}

}  // namespace
}  // namespace helvo::services

#include "commands/config.h"

namespace helvo::commands {
namespace {

TEST(ConfigCommands, GetAnswersNullForNoSectionAndSetPassesErrorsOn) {
    helvo::testing::TempDir dir;
    services::ConfigStore store(services::LoadedConfig{services::default_config(), false}, dir.path() / "config.json");
    EXPECT_EQ(config_get(store, "hbys"), nlohmann::json({{"url", "http://hbys/"}}));
    EXPECT_TRUE(config_get(store, "cloud.apiUrl").is_null());
    const auto refused = config_set(store, "email", {{"smtp_port", 70000}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "invalid value: integer `70000`, expected u16");
    ASSERT_TRUE(config_set(store, "general", {{"language", "en"}, {"startMinimized", true}, {"closeToTray", false}})
                    .has_value());
    EXPECT_EQ(config_get(store, "general")["language"], "en");
    // A value past its limit is refused before the e-mail password goes to the credential store.
    const nlohmann::json email = {{"smtp_host", "h"},
                                  {"smtp_port", 587},
                                  {"username", std::string(257, 'u')},
                                  {"password", "p"},
                                  {"recipient", ""}};
    const auto too_long = config_set(store, "email", email);
    ASSERT_FALSE(too_long.has_value());
    EXPECT_EQ(too_long.error(), "E-posta kullanıcı adı çok uzun: en fazla 256 karakter olabilir.");
}

}  // namespace
}  // namespace helvo::commands
