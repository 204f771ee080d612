#include "platform/known_folders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support.h"

namespace helvo::platform {
namespace {

using helvo::testing::ScopedEnv;

TEST(KnownFolders, RoamingFolderFromTheEnvironment) {
    struct Case {
        std::optional<std::string> xdg, home;
        std::optional<std::filesystem::path> roaming;
        std::filesystem::path helvo;
    };
    const Case cases[] = {
        {"/x/conf", "/home/u", "/x/conf", "/x/conf/helvo"},
        {std::nullopt, "/home/u", "/home/u/.config", "/home/u/.config/helvo"},
        {"", "/home/u", "/home/u/.config", "/home/u/.config/helvo"},
        {"relative/conf", "/home/u", "/home/u/.config", "/home/u/.config/helvo"},  // relative XDG is ignored
        {std::nullopt, std::nullopt, std::nullopt, ".config/helvo"},
        {std::nullopt, "not/absolute", std::nullopt, ".config/helvo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helvo.string());
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(roaming_app_data_dir(), c.roaming);
        EXPECT_EQ(helvo_roaming_dir(), c.helvo);
    }
}

TEST(KnownFolders, ProfileAndTemp) {
    {
        ScopedEnv home("HOME", "/home/u");
        ScopedEnv tmp("TMPDIR", "/var/tmp/x");
        EXPECT_EQ(profile_dir(), std::filesystem::path("/home/u"));
        EXPECT_EQ(temp_dir(), std::filesystem::path("/var/tmp/x"));
    }
    ScopedEnv home("HOME", std::nullopt);
    ScopedEnv tmp("TMPDIR", std::nullopt);
    EXPECT_EQ(profile_dir(), std::nullopt);
    EXPECT_EQ(temp_dir(), std::filesystem::path("/tmp"));
}

TEST(KnownFolders, DownloadsFromXdgSettingsElseTheHomeFolder) {
    helvo::testing::TempDir tmp;
    const auto conf = tmp.path() / "conf";
    std::filesystem::create_directories(conf);
    auto user_dirs = [&](const std::string& text) { std::ofstream(conf / "user-dirs.dirs") << text; };
    ScopedEnv xdg_conf("XDG_CONFIG_HOME", conf.string());
    ScopedEnv home("HOME", "/home/u");
    ScopedEnv xdg_download("XDG_DOWNLOAD_DIR", std::nullopt);

    struct Case {
        const char* user_dirs;  // nullptr: no file
        std::optional<std::string> env;
        std::optional<std::filesystem::path> want;
    };
    const Case cases[] = {
        {nullptr, std::nullopt, "/home/u/Downloads"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Masaüstü\"\nXDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\n", std::nullopt,
         "/home/u/İndirilenler"},
        {"XDG_DOWNLOAD_DIR=\"/data/dl\"\r\n", std::nullopt, "/data/dl"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", std::nullopt, "/home/u/Downloads"},       // the home folder: none set
        {"XDG_DOWNLOAD_DIR=\"relative/dl\"\n", std::nullopt, "/home/u/Downloads"},  // not absolute: ignored
        {"XDG_DOWNLOAD_DIR=$HOME/unquoted\n", std::nullopt, "/home/u/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\n", "/env/dl", "/env/dl"},  // the environment first
        {nullptr, "not/absolute", "/home/u/Downloads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user_dirs ? c.user_dirs : "(no file)");
        std::filesystem::remove(conf / "user-dirs.dirs");
        if (c.user_dirs) user_dirs(c.user_dirs);
        ScopedEnv env("XDG_DOWNLOAD_DIR", c.env);
        EXPECT_EQ(downloads_dir(), c.want);
    }

    std::filesystem::remove(conf / "user-dirs.dirs");
    ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(downloads_dir(), std::nullopt);
}

TEST(KnownFolders, ASaveDialogOpensInDownloadsElseInTheHomeFolder) {
    helvo::testing::TempDir tmp;
    const auto home = tmp.path() / "ev";
    std::filesystem::create_directories(home);
    ScopedEnv xdg_conf("XDG_CONFIG_HOME", (tmp.path() / "conf").string());  // no user-dirs.dirs there
    ScopedEnv xdg_download("XDG_DOWNLOAD_DIR", std::nullopt);
    ScopedEnv home_env("HOME", home.string());

    EXPECT_EQ(save_dialog_dir(), home) << "no Downloads folder: the home folder, not the working folder";
    std::filesystem::create_directories(home / "Downloads");
    EXPECT_EQ(save_dialog_dir(), home / "Downloads");
    {
        ScopedEnv elsewhere("XDG_DOWNLOAD_DIR", (tmp.path() / "yok").string());
        EXPECT_EQ(save_dialog_dir(), home) << "a configured folder that is not there";
    }
    ScopedEnv gone("HOME", (tmp.path() / "yok").string());
    EXPECT_EQ(save_dialog_dir(), std::nullopt);
}

}  // namespace
}  // namespace helvo::platform
