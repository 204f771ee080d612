#include "common/atomic_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace helvo {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "helvo-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::set<std::string> names_in(const fs::path& folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }

    fs::path dir;
};

TEST_F(AtomicFileTest, TemporaryNameReplacesTheExtension) {
    const std::pair<fs::path, fs::path> cases[] = {
        {"/d/usage-queue.json", "/d/usage-queue.tmp.7"},
        {"/d/install-secret", "/d/install-secret.tmp.7"},
        {"/d/.hidden", "/d/.hidden.tmp.7"},
        {"/d/a.b.c", "/d/a.b.tmp.7"},
        {"plain", "plain.tmp.7"},
    };
    for (const auto& [target, temp] : cases) EXPECT_EQ(atomic_temp_path(target, "7"), temp) << target;
}

TEST_F(AtomicFileTest, CreatesMissingFoldersAndReplacesWholeFiles) {
    const fs::path target = dir / "a" / "b" / "data.json";
    ASSERT_TRUE(write_file_atomic(target, std::string_view("first version, longer")).has_value());
    EXPECT_EQ(read(target), "first version, longer");
    const std::uint8_t bytes[] = {0x00, 0xFF, 0x0A};
    ASSERT_TRUE(write_file_atomic(target, std::span<const std::uint8_t>(bytes)).has_value());
    EXPECT_EQ(read(target), std::string("\x00\xFF\n", 3));
    EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"data.json"});
}

TEST_F(AtomicFileTest, OwnerOnlyFilesAreCreatedPrivate) {
    const fs::path target = dir / "secret";
    ASSERT_TRUE(write_file_atomic(target, std::string_view("x"), {.owner_only = true}).has_value());
    struct stat st{};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, FolderThatCannotBeCreatedIsTheError) {
    std::ofstream(dir / "file") << "x";
    const auto result = write_file_atomic(dir / "file" / "sub" / "data.json", std::string_view("x"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().value(), ENOTDIR);
    EXPECT_EQ(os_error_text(result.error()), "Not a directory (os error 20)");
}

TEST_F(AtomicFileTest, FailedRenameLeavesTargetAndNoTemporaryFile) {
    const fs::path target = dir / "busy";
    fs::create_directories(target / "inside");  // a non-empty folder cannot be replaced by a file
    const auto result = write_file_atomic(target, std::string_view("data"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(names_in(dir), std::set<std::string>{"busy"});
    EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST_F(AtomicFileTest, FailedWriteLeavesTargetAndNoTemporaryFile) {
    const fs::path target = dir / "data.json";
    ASSERT_TRUE(write_file_atomic(target, std::string_view("old")).has_value());

    // A file-size limit makes the write of the temporary file fail part-way (EFBIG instead of a signal).
    struct rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = write_file_atomic(target, std::string_view("a new version larger than the limit"));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().value(), EFBIG);
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(names_in(dir), std::set<std::string>{"data.json"});
}

TEST_F(AtomicFileTest, ConcurrentWritersNeverShareATemporaryFile) {
    const fs::path target = dir / "queue.json";
    std::vector<std::string> payloads;
    for (int t = 0; t < 8; ++t) payloads.push_back(std::string(4096, static_cast<char>('a' + t)));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                if (!write_file_atomic(target, payloads[static_cast<std::size_t>(t)])) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string final_content = read(target);
    EXPECT_NE(std::find(payloads.begin(), payloads.end(), final_content), payloads.end());
    EXPECT_EQ(names_in(dir), std::set<std::string>{"queue.json"});
}

}  // namespace
}  // namespace helvo
