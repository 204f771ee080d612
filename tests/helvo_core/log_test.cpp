#include "services/diagnostics/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace helvo::services::diagnostics {
namespace {

namespace fs = std::filesystem;
using helvo::testing::read_file;
using helvo::testing::ScopedEnv;
using helvo::testing::TempDir;
using helvo::testing::write_file;

const UtcTime fixed_time{1772619630, 456'789'000};  // 2026-03-04T10:20:30.456789Z

TEST(LogFilter, OwnAndForeignTargetsByLevel) {
    struct Case {
        Level level;
        std::string_view target;
        bool without_debug, with_debug;
    };
    const Case cases[] = {
        {Level::error, "helvo_lib::sidecar", true, true},
        {Level::info, "helvo_lib::sidecar", true, true},
        {Level::debug, "helvo_lib::sidecar", false, true},
        {Level::trace, "helvo_lib::sidecar", false, false},
        {Level::debug, "helvo", false, true},
        {Level::warn, "webkit::network", true, true},
        {Level::info, "webkit::network", false, false},
        {Level::debug, "webkit::network", false, false},
        {Level::trace, "webkit::network", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + std::string(level_name(c.level)));
        {
            ScopedEnv off("HELVO_LOG_DEBUG", std::nullopt);
            EXPECT_EQ(log_enabled(c.level, c.target), c.without_debug);
        }
        {
            ScopedEnv on("HELVO_LOG_DEBUG", "");  // set, even when empty
            EXPECT_EQ(log_enabled(c.level, c.target), c.with_debug);
        }
    }
    ScopedEnv not_text("HELVO_LOG_DEBUG", "\xFF");
    EXPECT_FALSE(log_enabled(Level::debug, "helvo_lib::sidecar"));
}

TEST(LogLabel, ShortensTargets) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"helvo_lib::services::consultation", "services::consultation"},
        {"helvo_lib::commands::updater", "commands::updater"},
        {"helvo_lib::sidecar", "sidecar"},
        {"helvo_lib", "helvo_lib"},
        {"helvo::services::a::b", "a::b"},
        {"a::b::c::d", "c::d"},
        {"plain", "plain"},
    };
    for (const auto& [target, shortened] : cases) EXPECT_EQ(strip_target_prefix(target), shortened) << target;
    EXPECT_EQ(label_for("helvo_lib::services::usage"), "app:services::usage");
    EXPECT_EQ(label_for("a::b::c::d"), "app:ext:c::d");
}

class LogFileTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path path = dir.path() / "helvo.log";
    LogFileWriter writer{path, [] { return fixed_time; }};

    fs::path sibling(int n) const { return fs::path(path).concat("." + std::to_string(n)); }
};

TEST_F(LogFileTest, WritesTheLineFormatScrubbedWithLineBreaksKept) {
    writer.append("WARN", "app:sidecar", "TC 12345678901 bulundu");
    writer.append("STDERR", "engine", "iki\nsatır");
    EXPECT_EQ(read_file(path),
              "2026-03-04T10:20:30.456Z [WARN] [app:sidecar] TC [REDACTED-TC] bulundu\n"
              "2026-03-04T10:20:30.456Z [STDERR] [engine] iki\nsatır\n");
}

TEST_F(LogFileTest, RecordsGoUnscrubbedToStandardErrorAndScrubbedToTheFile) {
    ScopedEnv off("HELVO_LOG_DEBUG", std::nullopt);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    log_record_to(writer, err, Level::info, "helvo_lib::services::usage", "hasta 12345678901");
    log_record_to(writer, err, Level::info, "a::b::c::d", "yabancı bilgi");  // foreign INFO: dropped
    log_record_to(writer, err, Level::warn, "a::b::c::d", "yabancı uyarı");
    log_record_to(writer, err, Level::debug, "helvo_lib::sidecar", "ayrıntı");  // debug off: dropped

    std::string console(512, '\0');
    std::rewind(err);
    console.resize(std::fread(console.data(), 1, console.size(), err));
    std::fclose(err);
    EXPECT_EQ(console,
              "[INFO] [app:services::usage] hasta 12345678901\n"
              "[WARN] [app:ext:c::d] yabancı uyarı\n");
    EXPECT_EQ(read_file(path),
              "2026-03-04T10:20:30.456Z [INFO] [app:services::usage] hasta [REDACTED-TC]\n"
              "2026-03-04T10:20:30.456Z [WARN] [app:ext:c::d] yabancı uyarı\n");
}

TEST_F(LogFileTest, RotatesOnlyFromTheExactThreshold) {
    write_file(path, "");
    fs::resize_file(path, LogFileWriter::rotation_threshold - 1);
    writer.append("INFO", "t", "a");
    EXPECT_FALSE(fs::exists(sibling(1)));
    EXPECT_GT(fs::file_size(path), LogFileWriter::rotation_threshold);

    // The file is now above the threshold: the next line goes to a fresh file.
    const auto full_size = fs::file_size(path);
    writer.append("INFO", "t", "b");
    ASSERT_TRUE(fs::exists(sibling(1)));
    EXPECT_EQ(fs::file_size(sibling(1)), full_size);
    EXPECT_EQ(read_file(path), "2026-03-04T10:20:30.456Z [INFO] [t] b\n");

    // Exactly at the threshold also rotates.
    fs::resize_file(path, LogFileWriter::rotation_threshold);
    writer.append("INFO", "t", "c");
    EXPECT_EQ(fs::file_size(sibling(2)), full_size);
    EXPECT_EQ(fs::file_size(sibling(1)), LogFileWriter::rotation_threshold);
    EXPECT_EQ(read_file(path), "2026-03-04T10:20:30.456Z [INFO] [t] c\n");
}

TEST_F(LogFileTest, RotationShiftsThreeOldFilesAndDropsTheOldest) {
    write_file(path, "");
    fs::resize_file(path, LogFileWriter::rotation_threshold);
    write_file(sibling(1), "one");
    write_file(sibling(2), "two");
    write_file(sibling(3), "three");
    writer.append("INFO", "t", "new");
    EXPECT_EQ(fs::file_size(sibling(1)), LogFileWriter::rotation_threshold);
    EXPECT_EQ(read_file(sibling(2)), "one");
    EXPECT_EQ(read_file(sibling(3)), "two");
    EXPECT_FALSE(fs::exists(sibling(4)));
    EXPECT_EQ(read_file(path), "2026-03-04T10:20:30.456Z [INFO] [t] new\n");
}

TEST(LogFileWriterOpen, DropsLinesWhileTheFolderIsMissingAndRecoversLater) {
    TempDir dir;
    const fs::path folder = dir.path() / "logs";
    LogFileWriter writer(folder / "helvo.log", [] { return fixed_time; });
    writer.append("INFO", "t", "lost");
    EXPECT_FALSE(fs::exists(folder / "helvo.log"));
    fs::create_directories(folder);
    writer.append("INFO", "t", "kept");
    EXPECT_EQ(read_file(folder / "helvo.log"), "2026-03-04T10:20:30.456Z [INFO] [t] kept\n");
}

// What HeldLines writes, write by write, for lines pushed one at a time.
std::vector<std::string> held_writes(const std::vector<std::string>& lines, std::size_t most_held = 8) {
    std::vector<std::string> writes;
    HeldLines held([&](std::string_view text) { writes.emplace_back(text); }, most_held);
    for (const std::string& line : lines) held.push(line);
    held.flush();
    return writes;
}

// Lines are written as they come unless one awaits its value: then it waits for the lines that bring it, and they
// are written together, scrubbed as one text. Past the lines it may hold, what is written stays the text the next
// lines are read after, so that a private key's lines between its opening and closing line never come out, however
// many there are.
TEST(HeldLines, AValueOnALaterLineIsScrubbedWithItsName) {
    EXPECT_EQ(held_writes({"motor hazır", "sürüm 1.2"}), (std::vector<std::string>{"motor hazır", "sürüm 1.2"}));
    EXPECT_EQ(held_writes({"giriş reddedildi, password:", "", "Gizli-42", "bitti"}),
              (std::vector<std::string>{"giriş reddedildi, password:\n\n[REDACTED-SECRET]", "bitti"}));
    EXPECT_EQ(held_writes({"Authorization: Basic", "  YXlzZTpHaXpsaQ==", "istek gitti"}),
              (std::vector<std::string>{"Authorization: Basic\n  [REDACTED-SECRET]", "istek gitti"}));
    // The text ends before the value comes: the name is written alone.
    EXPECT_EQ(held_writes({"token:"}), (std::vector<std::string>{"token:"}));
    // A multi-line string's text and a variable's default come lines below their name.
    EXPECT_EQ(held_writes({"password = '''", "Gizli-42", "'''", "port = 5432"}),
              (std::vector<std::string>{"password = '''[REDACTED-SECRET]'''", "port = 5432"}));
    EXPECT_EQ(held_writes({"variable \"db_password\" {", "  type = string", "  default = \"Gizli-42\"", "}"}),
              (std::vector<std::string>{
                  "variable \"db_password\" {\n  type = string\n  default = \"[REDACTED-SECRET]\"", "}"}));
    // An RSA key's private number in a tool's text dump: its hex lines, however many, below its name; the
    // modulus's lines are written as they come.
    EXPECT_EQ(held_writes({"modulus:", "    00:c4:1a:", "privateExponent:", "    4a:9f:12:", "    77:21",
                           "publicExponent: 3 (0x3)"}),
              (std::vector<std::string>{"modulus:", "    00:c4:1a:",
                                        "privateExponent:\n    [REDACTED-SECRET]\n    [REDACTED-SECRET]\n"
                                        "publicExponent: 3 (0x3)"}));

    std::vector<std::string> key = {"anahtar dosyası:", "-----BEGIN PRIVATE KEY-----"};
    for (int i = 0; i < 30; ++i)
        key.push_back("MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC" + std::to_string(i));
    key.insert(key.end(), {"", "ab1=", "-----END PRIVATE KEY-----", "sonra"});
    const std::vector<std::string> writes = held_writes(key, 3);
    EXPECT_EQ(writes, (std::vector<std::string>{"anahtar dosyası:", "-----BEGIN PRIVATE KEY-----\n[REDACTED-SECRET]",
                                                "-----END PRIVATE KEY-----", "sonra"}));
}

// A table's header naming a password column holds the rows below it: each row's cell in that column is masked as
// the row comes, past the lines held too (a row already masked heads the column for the rows after it), and a row of
// another shape or a blank line ends the table.
TEST(HeldLines, ATablesPasswordColumnIsMaskedRowByRow) {
    std::vector<std::string> lines = {"kullanici;sifre;rol"};
    for (int i = 0; i < 20; ++i) lines.push_back("user" + std::to_string(i) + ";Gizli-" + std::to_string(i) + ";lab");
    lines.insert(lines.end(), {"", "yedek alındı: a;b;c"});
    std::string all;
    for (const std::string& write : held_writes(lines)) all += write + "\n";
    EXPECT_EQ(all.find("Gizli-"), std::string::npos) << all;
    EXPECT_NE(all.find("user19;[REDACTED-SECRET];lab"), std::string::npos) << all;
    EXPECT_NE(all.find("yedek alındı: a;b;c"), std::string::npos) << all;
    EXPECT_EQ(held_writes({"Kullanıcı | Şifre | Rol", "ayse.k | TblRow_128 | hemşire", "motor hazır"}),
              (std::vector<std::string>{"Kullanıcı | Şifre | Rol\nayse.k | [REDACTED-SECRET] | hemşire\nmotor hazır"}));
    // A row of a schema's listing heads no column, and the rows after it are written as they come.
    EXPECT_EQ(held_writes({"| sifre | varchar(64) | YES |", "| email | varchar(64) | YES |"}),
              (std::vector<std::string>{"| sifre | varchar(64) | YES |", "| email | varchar(64) | YES |"}));
}

// Past what it holds, HeldLines keeps only what a value still needs: a private key's opening line however long the
// line it ends, and the last announcing lines of a long run of them (a helper asking "Password:" again and again).
// A quoted key header that opens no key, or a key cut short, gives back the lines that are no key's.
TEST(HeldLines, WhatIsKeptPastTheHeldLinesStaysSmallAndSound) {
    std::vector<std::string> key = {std::string(17000, 'y') + " -----BEGIN RSA PRIVATE KEY-----"};
    for (int i = 0; i < 18; ++i)
        key.push_back("MIIEpAIBAAKCAQEAu1SU1LfVLPHCozMxH2Mo4lgOEePzNm0tRgeLezV6ffAt0gu" + std::to_string(i));
    key.insert(key.end(), {"Short1LastLine2w==", "-----END RSA PRIVATE KEY-----", "motor durdu"});
    std::string written;
    for (const std::string& w : held_writes(key)) written += w + "\n";
    EXPECT_EQ(written.find("Short1LastLine2w=="), std::string::npos) << written;
    EXPECT_EQ(written.find("MIIEpAIBAAKCAQEA"), std::string::npos) << written;
    EXPECT_NE(written.find("-----END RSA PRIVATE KEY-----\nmotor durdu\n"), std::string::npos) << written;

    std::vector<std::string> asked(3000, "Password:");
    asked.push_back("Tekrar_2024!");
    asked.push_back("bitti");
    const std::vector<std::string> answered = held_writes(asked);
    ASSERT_GE(answered.size(), 2u);
    EXPECT_EQ(answered.back(), "bitti");
    EXPECT_EQ(answered[answered.size() - 2], "[REDACTED-SECRET]");

    std::vector<std::string> quoted = {R"(key file must start with "-----BEGIN PRIVATE KEY-----")"};
    for (int i = 0; i < 10; ++i) quoted.push_back("[engine] step " + std::to_string(i) + " went well");
    std::string later;
    for (const std::string& w : held_writes(quoted)) later += w + "\n";
    // (every line after it, the first ones held with it included)
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(later.find("[engine] step " + std::to_string(i) + " went well\n"), std::string::npos) << later;
}

TEST(LogDir, RoamingFolderElseRelativeLogs) {
    TempDir dir;
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().string());
        EXPECT_EQ(log_dir(), dir.path() / "helvo" / "logs");
        EXPECT_TRUE(fs::is_directory(dir.path() / "helvo" / "logs"));
        EXPECT_EQ(log_file_path(), dir.path() / "helvo" / "logs" / "helvo.log");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnv home("HOME", std::nullopt);
        helvo::testing::ScopedCwd cwd(dir.path());
        EXPECT_EQ(log_dir(), fs::path(".") / "logs");
        EXPECT_TRUE(fs::is_directory(dir.path() / "logs"));
    }
}

}  // namespace
}  // namespace helvo::services::diagnostics
