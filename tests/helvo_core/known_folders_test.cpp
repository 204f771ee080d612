#include "platform/known_folders.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace helvo::platform
