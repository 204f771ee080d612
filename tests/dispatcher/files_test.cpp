#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "call_helper.h"
#include "commands/files.h"
#include "platform/desktop_launcher.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using helvo::testing::call_command;
using helvo::testing::TempDir;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(WriteTextFile, WritesExactBytesAndReplacesWhole) {
    TempDir dir;
    const auto target = dir / "rapor.txt";
    const std::string turkish = "Hasta: Şükrü Işıkçı\r\nİlaç: ğ ü ö ç\n";

    auto a = call_command("write_text_file", {{"filePath", target.string()}, {"content", turkish}});
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.json, "null");
    EXPECT_EQ(read_file(target), turkish) << "UTF-8 as given: no byte-order mark, line ends untouched";

    ASSERT_TRUE(helvo::commands::write_text_file(target.string(), "kısa"));
    EXPECT_EQ(read_file(target), "kısa") << "a shorter text leaves nothing of the longer one";

    ASSERT_TRUE(helvo::commands::write_text_file(target.string(), ""));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"rapor.txt"}) << "no temporary file stays behind";
}

TEST(WriteTextFile, KeepsModeAndWritesThroughLinks) {
    TempDir dir;
    const auto real = dir / "gercek.txt";
    const auto link = dir / "baglanti.txt";
    ASSERT_TRUE(helvo::commands::write_text_file(real.string(), "eski"));
    ::chmod(real.c_str(), 0600);
    fs::create_symlink(real, link);

    ASSERT_TRUE(helvo::commands::write_text_file(link.string(), "yeni"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), "yeni");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(WriteTextFile, FailuresAreSystemTextsAndChangeNothing) {
    TempDir dir;
    const auto missing_folder = dir / "yok" / "dosya.txt";
    auto a = call_command("write_text_file", {{"filePath", missing_folder.string()}, {"content", "x"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(dir / "yok")) << "no folder is created";

    a = call_command("write_text_file", {{"filePath", dir.path().string()}, {"content", "x"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message(), "Is a directory (os error 21)");

    if (::geteuid() != 0) {
        // A folder we may not write into keeps its file as it was.
        const auto locked = dir / "kilitli";
        fs::create_directory(locked);
        ASSERT_TRUE(helvo::commands::write_text_file((locked / "f.txt").string(), "önce"));
        ::chmod(locked.c_str(), 0500);
        auto failed = helvo::commands::write_text_file((locked / "f.txt").string(), "sonra");
        ::chmod(locked.c_str(), 0700);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), "Permission denied (os error 13)");
        EXPECT_EQ(read_file(locked / "f.txt"), "önce");
    }
}

TEST(FileExists, FilesFoldersLinksAndNothing) {
    TempDir dir;
    ASSERT_TRUE(helvo::commands::write_text_file((dir / "a.txt").string(), "x"));
    fs::create_symlink(dir / "a.txt", dir / "iyi");
    fs::create_symlink(dir / "yok.txt", dir / "kirik");
    struct Case {
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {(dir / "a.txt").string(), true},  {dir.path().string(), true},       {(dir / "iyi").string(), true},
        {(dir / "kirik").string(), false}, {(dir / "b.txt").string(), false}, {"", false},
    };
    for (const auto& c : cases) {
        auto a = call_command("file_exists", {{"filePath", c.path}});
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.json, c.exists ? "true" : "false") << c.path;
    }
}

namespace {

// Points one environment variable elsewhere for the scope.
class EnvFor {
public:
    EnvFor(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvFor() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvFor(const EnvFor&) = delete;
    EnvFor& operator=(const EnvFor&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Works in another folder for the scope.
class CwdFor {
public:
    explicit CwdFor(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~CwdFor() { fs::current_path(old_); }
    CwdFor(const CwdFor&) = delete;
    CwdFor& operator=(const CwdFor&) = delete;

private:
    fs::path old_;
};

}  // namespace

// The page writes, tests and opens the files its user chose (an export, a notes backup). The program's own folders are not
// among them: the roaming folder (configuration, keys, log, resume points) and the data root with every clinician's
// notes, rules and logins. A path into them, however spelled (through "..", a link, relatively), is refused in
// Turkish and nothing there is written or told; everywhere else, folders that only begin like them included, the
// commands work as before.
TEST(ProgramData, ThePagesFileCommandsLeaveTheProgramsOwnFoldersAlone) {
    TempDir dir;
    const fs::path config = dir / "config";
    const fs::path roaming = config / "helvo";
    const fs::path data = dir / "veri";
    EnvFor config_home("XDG_CONFIG_HOME", config.string());
    EnvFor data_dir("HELVO_DATA_DIR", data.string());
    const fs::path note = data / "users" / "u-ayse" / "patients" / "200001" / "notes.md";
    const fs::path rules = data / "users" / "u-ayse" / "alarm-rules.json";
    const fs::path key = roaming / "credentials" / ".master-user-u-ayse.primary";
    for (const fs::path& file : {note, rules, key, roaming / "config.json"}) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "Ayşe'nin";
    }
    fs::create_directories(dir / "disari");
    fs::create_symlink(data / "users" / "u-ayse", dir / "disari" / "kisayol");
    CwdFor here(dir.path());

    const std::vector<std::string> refused = {
        note.string(),
        rules.string(),
        key.string(),
        (roaming / "config.json").string(),
        (data / "users" / "u-ayse" / "yeni.txt").string(),
        (data / "users" / "u-mehmet" / "yok" / "notes.md").string(),
        data.string(),
        roaming.string(),
        (dir / "disari" / ".." / "veri" / "users" / "u-ayse" / "alarm-rules.json").string(),
        (dir / "disari" / "kisayol" / "alarm-rules.json").string(),
        "veri/users/u-ayse/patients/200001/notes.md",
        "./config/helvo/config.json",
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        auto written = call_command("write_text_file", {{"filePath", path}, {"content", "B yazdı"}});
        EXPECT_FALSE(written.ok);
        EXPECT_EQ(written.message(), helvo::commands::program_data_path_text);
        auto exists = call_command("file_exists", {{"filePath", path}});
        EXPECT_FALSE(exists.ok);
        EXPECT_EQ(exists.message(), helvo::commands::program_data_path_text);
        auto opened = call_command("open_path", {{"filePath", path}});
        EXPECT_FALSE(opened.ok);
        EXPECT_EQ(opened.message(), helvo::commands::program_data_path_text);
    }
    // open_path also takes "file:" addresses, which the desktop decodes before it opens them.
    const std::string users = (data / "users").string();
    for (const std::string& address :
         {"file://" + users + "/u-ayse/alarm-rules.json", "FILE://localhost" + users + "/u-ayse",
          "file://" + users + "/u-ay%73e/patients", "file://" + users + "/u-ayse/alarm-rules.json?x=1",
          "file://" + users + "/u-ayse#notlar", "file://" + (dir / "disari" / "kisayol").string()}) {
        SCOPED_TRACE(address);
        auto opened = call_command("open_path", {{"filePath", address}});
        EXPECT_FALSE(opened.ok);
        EXPECT_EQ(opened.message(), helvo::commands::program_data_path_text);
    }
    EXPECT_EQ(call_command("open_path", {{"filePath", "file://" + users + "/u-ayse%00/x"}}).message(),
              "Yol denetim karakteri içeriyor; açılmadı.");
    for (const fs::path& file : {note, rules, key, roaming / "config.json"}) EXPECT_EQ(read_file(file), "Ayşe'nin");
    EXPECT_FALSE(fs::exists(data / "users" / "u-ayse" / "yeni.txt"));
    EXPECT_FALSE(fs::exists(data / "users" / "u-mehmet"));

    for (const fs::path& path : {dir / "veri-kopya" / "rapor.html", dir / "config" / "rapor.html",
                                 dir / "disari" / "notlar.md", fs::path("disari/goreli.txt")}) {
        SCOPED_TRACE(path.string());
        fs::create_directories(dir.path() / path.parent_path());
        EXPECT_EQ(call_command("file_exists", {{"filePath", path.string()}}).json, "false");
        EXPECT_TRUE(call_command("write_text_file", {{"filePath", path.string()}, {"content", "rapor"}}).ok);
        EXPECT_EQ(call_command("file_exists", {{"filePath", path.string()}}).json, "true");
        EXPECT_EQ(read_file(dir.path() / path), "rapor");
    }
}

namespace {

// A launcher that writes each argument it got on a line of its own, then exits with the given status.
helvo::platform::LauncherCommand recording_launcher(const TempDir& dir, int status, const std::string& extra = "") {
    const auto script = dir / "launcher.sh";
    std::ofstream out(script);
    out << "#!/bin/sh\n"
        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (dir / "args.txt").string() << "'\n"
        << extra << "exit " << status << "\n";
    out.close();
    fs::permissions(script, fs::perms::owner_all);
    return {script.string(), {"open"}, false};
}

}  // namespace

TEST(OpenPath, PathReachesTheLauncherAsOneArgument) {
    TempDir dir;
    auto launcher = recording_launcher(dir, 0);
    struct Case {
        std::string path;
        std::string argument;
    };
    const auto cwd = fs::current_path();
    const Case cases[] = {
        {"/tmp/Çıktılar/a b; rm -rf ~ $(id).pdf", "/tmp/Çıktılar/a b; rm -rf ~ $(id).pdf"},
        {"-h", (cwd / "-h").string()},  // never read as an option
        {"alt/klasör", (cwd / "alt/klasör").string()},
        {"file:///tmp/a%20b.pdf", "file:///tmp/a%20b.pdf"},
    };
    for (const auto& c : cases) {
        auto opened = helvo::platform::open_with_launcher(launcher, c.path, std::chrono::seconds(10));
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(read_file(dir / "args.txt"), "open\n" + c.argument + "\n") << c.path;
    }
}

TEST(OpenPath, Refusals) {
    TempDir dir;
    auto launcher = recording_launcher(dir, 0);
    for (std::string path :
         {std::string("/tmp/a\nb"), std::string("/tmp/a\x1b[2Jb"), std::string("a\0b", 3), std::string("")}) {
        auto opened = helvo::platform::open_with_launcher(launcher, path, std::chrono::seconds(10));
        EXPECT_FALSE(opened);
    }
    EXPECT_FALSE(fs::exists(dir / "args.txt")) << "a refused path never starts the launcher";

    auto failing = recording_launcher(dir, 3);
    auto opened = helvo::platform::open_with_launcher(failing, "/tmp/yok.pdf", std::chrono::seconds(10));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "Launcher " + failing.program + " open /tmp/yok.pdf failed with exit code 3");

    auto missing = helvo::platform::open_with_launcher({(dir / "no-launcher").string(), {}, false}, "/tmp",
                                                       std::chrono::seconds(10));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(OpenPath, BusyLauncherIsLeftToFinish) {
    TempDir dir;
    auto slow = recording_launcher(dir, 0, "sleep 5\n");
    auto started = std::chrono::steady_clock::now();
    auto opened = helvo::platform::open_with_launcher(slow, "/tmp", std::chrono::milliseconds(50));
    EXPECT_TRUE(opened);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

// A path the page sends with a NUL in it would be cut there by the system and act on another file: every command
// that takes a path refuses it before touching anything, in the system's own words for a path it cannot take.
TEST(PathArguments, NulIsRefusedBeforeTheFileSystemIsTouched) {
    using namespace std::string_literals;
    TempDir dir;
    ASSERT_TRUE(helvo::commands::write_text_file((dir / "ok.txt").string(), "önce"));
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"in the middle", (dir / "ok.txt").string() + "\0/../../../x"s},
        {"at the end", (dir / "ok.txt").string() + "\0"s},
        {"in a folder name", (dir / "kla\0sör"s / "ok.txt").string()},
        {"first", "\0"s + (dir / "ok.txt").string()},
    };
    for (const auto& c : cases) {
        for (const std::string cmd : {"write_text_file", "file_exists", "open_path"}) {
            auto a = call_command(cmd, {{"filePath", c.path}, {"content", "sonra"}});
            EXPECT_FALSE(a.ok) << cmd << ", NUL " << c.what << ": " << a.json;
            EXPECT_EQ(a.message(), "Invalid argument (os error 22)") << cmd << ", NUL " << c.what;
        }
    }
    EXPECT_EQ(read_file(dir / "ok.txt"), "önce");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ok.txt"}) << "nothing written, nothing created";

    // The other commands with path arguments refuse them the same way, before touching the file system.
    for (const auto& [cmd, key] :
         std::vector<std::pair<std::string, std::string>>{{"artifact_run_files", "dir"},
                                                          {"artifact_open_path", "path"},
                                                          {"automation_install", "sourceDir"},
                                                          {"automation_install_hlv", "hlvPath"}}) {
        auto a = call_command(cmd, {{key, "/tmp/a\0b"s}});
        EXPECT_EQ(a.message(), "Invalid argument (os error 22)") << cmd;
    }

    // A missing or mistyped path is still the argument error.
    auto missing = call_command("write_text_file", {{"content", "x"}});
    EXPECT_EQ(missing.message(),
              "invalid args `filePath` for command `write_text_file`: command write_text_file missing required key "
              "filePath");
    auto mistyped = call_command("file_exists", {{"filePath", 5}});
    EXPECT_EQ(mistyped.message(),
              "invalid args `filePath` for command `file_exists`: invalid type: integer `5`, "
              "expected a string");
}

TEST(PathArguments, LongAndOrdinaryPathsWorkUnchanged) {
    TempDir dir;
    const std::string long_name = std::string(250, 'u') + ".txt";
    const std::vector<fs::path> paths = {dir / "rapor.txt", dir / long_name, dir / "boşluklu ad; $(id).txt"};
    for (const auto& path : paths) {
        auto written = call_command("write_text_file", {{"filePath", path.string()}, {"content", "ç"}});
        EXPECT_TRUE(written.ok) << path << ": " << written.json;
        EXPECT_EQ(read_file(path), "ç");
        auto exists = call_command("file_exists", {{"filePath", path.string()}});
        EXPECT_EQ(exists.json, "true") << path;
    }
    auto too_long =
        call_command("write_text_file", {{"filePath", (dir / (long_name + "123456")).string()}, {"content", "x"}});
    EXPECT_EQ(too_long.message(), "File name too long (os error 36)") << "the system's own answer, as before";
}
