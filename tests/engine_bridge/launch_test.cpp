// Finding the engine's resource folder, its command line and environment, and the output roots.
#include <gtest/gtest.h>

#include <fstream>

#include "services/engine/launch.h"
#include "engine_test_support.h"
#include "services/user_data/output_roots.h"

namespace helvo::test {
namespace {

using Json = nlohmann::json;
namespace engine = services::engine;
namespace user_data = services::user_data;

namespace fs = std::filesystem;

fs::path fresh_dir(const std::string& name) {
    auto dir = private_home() / "t" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "";
}

TEST(EngineResourceSearch, CandidatesComeInTheirFixedOrder) {
    auto candidates = engine::engine_resource_candidates(fs::path("/host/res"), fs::path("/opt/helvo/bin/helvo"));
    const std::vector<fs::path> expected = {"/host/res/resources",      "/host/res",
                                            "/opt/helvo/bin/resources", "/opt/helvo/bin",
                                            "/opt/helvo/Resources",     "/opt/helvo/lib/helvo/resources"};
    EXPECT_EQ(candidates, expected);
    EXPECT_EQ(engine::engine_resource_candidates(std::nullopt, fs::path("/opt/helvo/bin/helvo")).size(), 4u);
    EXPECT_TRUE(engine::engine_resource_candidates(std::nullopt, std::nullopt).empty());
}

TEST(EngineResourceSearch, FirstFolderHoldingTheRuntimeWins) {
    auto root = fresh_dir("search");
    auto host = root / "host";
    auto exe_dir = root / "app" / "bin";
    fs::create_directories(exe_dir);
    auto candidates = engine::engine_resource_candidates(host, exe_dir / "helvo");

    touch(exe_dir / "node");
    EXPECT_EQ(engine::find_engine_resource_dir_among(candidates), exe_dir);
    touch(host / "node");
    EXPECT_EQ(engine::find_engine_resource_dir_among(candidates), host);
    touch(host / "resources" / "node");
    EXPECT_EQ(engine::find_engine_resource_dir_among(candidates), host / "resources");
}

TEST(EngineResourceSearch, NothingFoundLogsEveryCandidateAndStartsNothing) {
    auto root = fresh_dir("nothing found");
    auto candidates = engine::engine_resource_candidates(root / "host", root / "app" / "bin" / "helvo");
    EXPECT_FALSE(engine::find_engine_resource_dir_among(candidates).has_value());
    std::string log = log_text();
    EXPECT_NE(log.find("bundled node binary 'node' bulunamadı; denenen yollar:"), std::string::npos);
    for (const auto& candidate : candidates)
        EXPECT_NE(log.find("  candidate: " + candidate.string() + "\n"), std::string::npos) << candidate;

    auto manager = engine::SidecarManager::create();
    engine::SidecarHost host{nullptr, nullptr, [root] { return std::optional<fs::path>(root / "host"); }};
    engine::launch_engine(host, manager);
    EXPECT_TRUE(log_contains("bundled node binary not found in any candidate resource directory; aborting spawn"));
    EXPECT_EQ(manager->generation.load(), 0u);
    EXPECT_FALSE(manager->spawn_spec.has_value());
}

TEST(EngineResourceSearch, ExtendedLengthPrefixIsDroppedOnlyForOrdinaryPaths) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {R"(\\?\C:\Program Files\Helvo\helvo-desktop-agent.exe)", R"(C:\Program Files\Helvo\helvo-desktop-agent.exe)"},
        {R"(\\?\C:\Helvo\aux\helvo-desktop-agent.exe)", R"(\\?\C:\Helvo\aux\helvo-desktop-agent.exe)"},
        {R"(\\?\C:\Helvo\Com3.txt\x.exe)", R"(\\?\C:\Helvo\Com3.txt\x.exe)"},
        {R"(\\?\C:\Helvo\trailing.\x.exe)", R"(\\?\C:\Helvo\trailing.\x.exe)"},
        {R"(\\?\C:\Helvo\a|b\x.exe)", R"(\\?\C:\Helvo\a|b\x.exe)"},
        {R"(\\?\C:\Helvo\..\x.exe)", R"(\\?\C:\Helvo\..\x.exe)"},
        {R"(\\?\UNC\server\share\x.exe)", R"(\\?\UNC\server\share\x.exe)"},
        {"\\\\?\\C:\\" + std::string(300, 'a'), "\\\\?\\C:\\" + std::string(300, 'a')},
        {"/usr/lib/helvo/resources/helvo-desktop-agent", "/usr/lib/helvo/resources/helvo-desktop-agent"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::strip_extended_length_prefix(c.path), c.expected) << c.path;
}

// A resource folder laid out as the build does it, below a folder with Turkish letters.
fs::path make_resource_dir(const std::string& name, bool with_agent) {
    auto dir = fresh_dir(name) / "Çalışma kaynakları";
    fs::create_directories(dir);
    fs::create_symlink(
        fs::read_symlink(node_program).is_absolute() ? fs::read_symlink(node_program) : fs::canonical(node_program),
        dir / "node");
    fs::copy_file(standin_script, dir / "engine.bundle.cjs");
    if (with_agent) touch(dir / "helvo-desktop-agent");
    return dir;
}

TEST(EngineLaunch, EngineGetsItsScriptAloneAndTheInheritedEnvironmentPlusItsVariables) {
    auto dir = make_resource_dir("launch", true);
    auto output_root = private_home() / "çıktı kökü";
    helvo::testing::StandinControl control;
    ::setenv("HELVO_OUTPUT_ROOT", output_root.c_str(), 1);
    ::setenv("HELVO_STANDIN_CONTROL", control.path().c_str(), 1);
    ::setenv("HELVO_LAUNCH_TEST_MARK", "inherited", 1);
    auto manager = engine::SidecarManager::create();
    engine::launch_engine_from(engine::SidecarHost{}, manager, dir);
    ::unsetenv("HELVO_OUTPUT_ROOT");
    ::unsetenv("HELVO_STANDIN_CONTROL");
    ::unsetenv("HELVO_LAUNCH_TEST_MARK");

    auto info = control.request("standin.info");
    ASSERT_TRUE(info.ok) << info.value;
    const Json& got = info.value;
    EXPECT_EQ(got["argv"], Json::array({(dir / "engine.bundle.cjs").string()}));
    const Json& env = got["env"];
    EXPECT_EQ(env["NODE_PATH"], (dir / "node_modules").string());
    EXPECT_EQ(env["PLAYWRIGHT_BROWSERS_PATH"], (dir / "chromium").string());
    EXPECT_EQ(env["HELVO_APP_VERSION"], "0.8.3");
    EXPECT_EQ(env["HELVO_OUTPUT_ROOT"], output_root.string());
    EXPECT_EQ(env["HELVO_DESKTOP_AGENT"], (dir / "helvo-desktop-agent").string());
    EXPECT_EQ(env["HELVO_LAUNCH_TEST_MARK"], "inherited");
    EXPECT_EQ(got["cwd"], fs::current_path().string());

    std::string log = log_text();
    EXPECT_NE(log.find("resource dir resolved → " + dir.string()), std::string::npos);
    EXPECT_NE(log.find("non-ASCII char in node_bin path: " + (dir / "node").string()), std::string::npos);
    EXPECT_NE(log.find("non-ASCII char in engine_js path: " + (dir / "engine.bundle.cjs").string()), std::string::npos);
    EXPECT_NE(log.find("non-ASCII char in desktop_agent path: "), std::string::npos);
    EXPECT_NE(log.find("spawning sidecar: command=" + (dir / "node").string() + " args=[\"" +
                       (dir / "engine.bundle.cjs").string() + "\"]"),
              std::string::npos);
    EXPECT_NE(log.find("spawn ok — pipes hot"), std::string::npos);
    {
        std::lock_guard lock(manager->spawn_spec_mutex);
        ASSERT_TRUE(manager->spawn_spec.has_value());
        EXPECT_EQ(manager->spawn_spec->program, (dir / "node").string());
        EXPECT_EQ(manager->spawn_spec->env.count("HELVO_DESKTOP_AGENT"), 1u);
    }
    manager->shutdown();
}

TEST(EngineLaunch, MissingAgentIsLoggedAndItsVariableLeftOut) {
    auto dir = make_resource_dir("no agent", false);
    helvo::testing::StandinControl control;
    ::setenv("HELVO_STANDIN_CONTROL", control.path().c_str(), 1);
    auto manager = engine::SidecarManager::create();
    engine::launch_engine_from(engine::SidecarHost{}, manager, dir);
    ::unsetenv("HELVO_STANDIN_CONTROL");
    auto info = control.request("standin.info");
    ASSERT_TRUE(info.ok) << info.value;
    EXPECT_FALSE(info.value["env"].contains("HELVO_DESKTOP_AGENT"));
    EXPECT_TRUE(log_contains("masaüstü ajanı bu kurulumda yok (helvo-desktop-agent)"));
    manager->shutdown();
}

TEST(EngineLaunch, ProgramThatCannotStartFailsWithTheSystemReasonAndKeepsTheSpec) {
    auto manager = engine::SidecarManager::create();
    auto spawned = engine::spawn_engine(engine::SidecarHost{}, *manager, "/nonexistent/node", {"x.cjs"}, {});
    ASSERT_FALSE(spawned.has_value());
    EXPECT_EQ(spawned.error().text(), "Spawn failed: No such file or directory");
    EXPECT_TRUE(
        log_contains(R"(spawn failed: command=/nonexistent/node args=["x.cjs"] error=No such file or directory)"));
    EXPECT_EQ(manager->generation.load(), 0u);
    EXPECT_TRUE(manager->spawn_spec.has_value());
    EXPECT_EQ(engine::engine_request(*manager, "ping", std::nullopt, 1s).error().text(), "Sidecar not running");
}

TEST(OutputRoots, DocumentsFolderAndRootsFollowTheProfileAndTheVariable) {
    auto profile = fresh_dir("profile");
    using Roots = std::vector<std::pair<std::string, bool>>;
    auto roots = [](const std::optional<std::string>& env, const std::optional<fs::path>& prof) {
        Roots out;
        for (const auto& r : user_data::output_roots_for(env, prof)) out.emplace_back(r.path.string(), r.legacy);
        return out;
    };
    const std::string p = profile.string();

    // Neither Belgeler nor Documents: the profile folder itself.
    EXPECT_EQ(user_data::documents_dir_in(profile), profile);
    EXPECT_EQ(user_data::primary_output_root_for(std::nullopt, profile), profile / "Helvo" / "Çıktılar");
    EXPECT_EQ(roots(std::nullopt, profile), (Roots{{p + "/Helvo/Çıktılar", false}, {p + "/Helvo/dev-outputs", true}}));

    fs::create_directories(profile / "Documents");
    EXPECT_EQ(user_data::documents_dir_in(profile), profile / "Documents");
    touch(profile / "Belgeler");  // any kind of entry counts
    EXPECT_EQ(user_data::documents_dir_in(profile), profile / "Belgeler");
    // White space only counts as unset.
    EXPECT_EQ(roots(" \t ", profile),
              (Roots{{p + "/Belgeler/Helvo/Çıktılar", false}, {p + "/Belgeler/Helvo/dev-outputs", true}}));
    // A set variable is the only root, taken untrimmed.
    EXPECT_EQ(roots(" /srv/out ", profile), (Roots{{" /srv/out ", false}}));
    EXPECT_EQ(roots("/srv/out", std::nullopt), (Roots{{"/srv/out", false}}));
    // Text that is not UTF-8 does not count.
    EXPECT_EQ(roots(std::string("/srv/\xff"), profile).size(), 2u);

    EXPECT_EQ(user_data::documents_dir_in(std::nullopt), std::unexpected(std::string("Home dizini bulunamadı.")));
    EXPECT_EQ(user_data::primary_output_root_for(std::nullopt, std::nullopt),
              std::unexpected(std::string("Home dizini bulunamadı.")));
    EXPECT_TRUE(roots(std::nullopt, std::nullopt).empty());
}

}  // namespace
}  // namespace helvo::test
