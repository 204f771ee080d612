// Runs the built agent on the transcripts in transcripts/: each file is one scenario. Lines:
//   # ...             a comment
//   args: a b         command-line arguments (split at spaces; "${FIXTURES}/" at the start of one stands for the
//                     shared fake-desktop fixture folder tests/fixtures/fake/)
//   env: NAME=VALUE   an environment variable for the agent (repeatable)
//   > text            a line sent to the agent's standard input, with a newline
//   >| text           the same without the newline (the input ends right after it)
//   >bytes HEX        raw bytes, written as hexadecimal pairs
//   < json            the next line the agent must write; compared as JSON values unless it starts with "="; a
//                     value "$number" in it matches any number there (durations measured by the agent)
//   <= text           the next line, byte for byte
//   close-stdout      the test closes the agent's standard output before sending input
//   exit: N           the exit code (default 0)
//   stderr: text      a line the agent must write to standard error
//   stderr-not: text  a text standard error must not contain
//   stdout-not: text  a text standard output must not contain (patient data a reply must never carry)
//   await             send the input after this only once the agent has written every "<" line above it
// The input between awaits is written at once and standard input is closed after the last of it; the agent
// answers in order. An await orders the agent's input against its own answers: the stdin reader acts on some
// lines as soon as it reads them (a drive.stop raises the stop flag before the loop gets to it), so without one
// such a line may act before or after the loop handles the lines above it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "test_paths.h"
#include "common/json.h"
#include "common/process.h"

namespace {

// Puts the actual number wherever the expected value holds "$number", so that only the rest is compared.
void fill_number_wildcards(nlohmann::json& expected, const nlohmann::json& actual) {
    if (expected.is_string() && expected.get_ref<const std::string&>() == "$number") {
        if (actual.is_number()) expected = actual;
    } else if (expected.is_object() && actual.is_object()) {
        for (auto& [key, value] : expected.items()) {
            if (auto found = actual.find(key); found != actual.end()) fill_number_wildcards(value, *found);
        }
    } else if (expected.is_array() && actual.is_array()) {
        for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i)
            fill_number_wildcards(expected[i], actual[i]);
    }
}

struct Transcript {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // The input in the pieces between awaits; piece i is sent once the agent wrote after_lines[i] lines.
    std::vector<std::string> input{""};
    std::vector<std::size_t> after_lines{0};
    std::vector<std::string> expected;  // "<" lines (with their marker)
    std::vector<std::string> stderr_has;
    std::vector<std::string> stderr_not;
    std::vector<std::string> stdout_not;
    bool close_stdout = false;
    int exit_code = 0;
};

std::string unhex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (hex[i] == ' ') {
            --i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

Transcript load(const std::filesystem::path& path) {
    Transcript t;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto rest = [&](std::size_t n) { return line.substr(std::min(n, line.size())); };
        if (line.rfind("args:", 0) == 0) {
            std::istringstream words(rest(5));
            std::string w;
            while (words >> w) {
                constexpr std::string_view fixtures = "${FIXTURES}/";
                if (w.rfind(fixtures, 0) == 0) {
                    w = helvo::testing::source_path("/tests/fixtures/fake/") + w.substr(fixtures.size());
                }
                t.args.push_back(w);
            }
        } else if (line.rfind("env:", 0) == 0) {
            const std::string kv = rest(5);
            t.env[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
        } else if (line.rfind(">bytes ", 0) == 0) {
            t.input.back() += unhex(rest(7));
        } else if (line.rfind(">| ", 0) == 0) {
            t.input.back() += rest(3);
        } else if (line.rfind("> ", 0) == 0) {
            t.input.back() += rest(2) + "\n";
        } else if (line == "await") {
            t.input.emplace_back();
            t.after_lines.push_back(t.expected.size());
        } else if (line.rfind("<", 0) == 0) {
            t.expected.push_back(line);
        } else if (line.rfind("exit:", 0) == 0) {
            t.exit_code = std::stoi(rest(5));
        } else if (line.rfind("stderr-not:", 0) == 0) {
            t.stderr_not.push_back(rest(12));
        } else if (line.rfind("stdout-not:", 0) == 0) {
            t.stdout_not.push_back(rest(12));
        } else if (line.rfind("stderr:", 0) == 0) {
            t.stderr_has.push_back(rest(8));
        } else if (line == "close-stdout") {
            t.close_stdout = true;
        } else {
            ADD_FAILURE() << path << ": unknown line: " << line;
        }
    }
    return t;
}

std::string drain(helvo::PipeEnd& pipe) {
    std::string out;
    char buf[8192];
    for (;;) {
        auto n = pipe.read_some(buf);
        if (!n || *n == 0) break;
        out.append(buf, *n);
    }
    return out;
}

// The agent's standard output as it arrives, so that the input can wait for answers.
class OutputWatch {
public:
    void drain(helvo::PipeEnd& pipe) {
        char buf[8192];
        for (;;) {
            auto n = pipe.read_some(buf);
            std::lock_guard lock(mutex_);
            if (!n || *n == 0) {
                ended_ = true;
                changed_.notify_all();
                return;
            }
            text_.append(buf, *n);
            changed_.notify_all();
        }
    }
    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    // True once `lines` complete lines came; false when the output ended first or nothing came for a long while
    // (a broken agent must fail the test, not hang it).
    bool wait_for_lines(std::size_t lines) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
            return ended_ || static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) >= lines;
        }) && static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) >= lines;
    }
    std::string text() {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    bool ended_ = false;
};

// The folder of this program's transcripts (HELVO_TRANSCRIPT_DIR is relative to the source folder).
std::string transcript_dir() { return helvo::testing::source_path("/" HELVO_TRANSCRIPT_DIR); }

class AgentTranscript : public ::testing::TestWithParam<std::string> {};

TEST_P(AgentTranscript, Runs) {
    const Transcript t = load(std::filesystem::path(transcript_dir()) / GetParam());
    helvo::ProcessSpec spec;
    spec.program = helvo::testing::agent_program();
    spec.args = t.args;
    auto env = helvo::current_environment();
    env.erase("HELVO_AGENT_LOG");
    for (const auto& [k, v] : t.env) env[k] = v;
    spec.environment = env;
    auto process = helvo::Process::spawn(spec);
    ASSERT_TRUE(process.has_value()) << process.error().message;
    auto in = process->take_stdin();
    auto out = process->take_stdout();
    auto err = process->take_stderr();
    if (t.close_stdout) out->close();

    std::string err_text;
    OutputWatch output;
    std::thread out_reader([&] {
        if (out->is_open())
            output.drain(*out);
        else
            output.end();
    });
    std::thread err_reader([&] { err_text = drain(*err); });
    for (std::size_t i = 0; i < t.input.size(); ++i) {
        if (!output.wait_for_lines(t.after_lines[i])) {
            ADD_FAILURE() << "the agent did not write the " << t.after_lines[i] << " line(s) before an await";
            break;
        }
        (void)in->write_all(t.input[i]);  // may fail when the agent already left
    }
    in->close();
    out_reader.join();
    err_reader.join();
    const std::string out_text = output.text();
    auto status = process->wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, t.exit_code) << status->describe() << "\nstderr:\n" << err_text;
    EXPECT_EQ(status->signal, 0);

    std::vector<std::string> lines;
    std::istringstream got(out_text);
    for (std::string l; std::getline(got, l);) lines.push_back(l);
    EXPECT_TRUE(out_text.empty() || out_text.back() == '\n');
    ASSERT_EQ(lines.size(), t.expected.size()) << out_text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& want = t.expected[i];
        if (want.rfind("<= ", 0) == 0) {
            EXPECT_EQ(lines[i], want.substr(3)) << "line " << i + 1;
        } else {
            auto expected = helvo::json::parse(want.substr(2));
            ASSERT_TRUE(expected.has_value()) << GetParam() << ": bad expected line " << want;
            auto actual = helvo::json::parse(lines[i]);
            ASSERT_TRUE(actual.has_value()) << lines[i];
            fill_number_wildcards(*expected, *actual);
            EXPECT_EQ(*actual, *expected) << "line " << i + 1;
        }
    }
    for (const auto& text : t.stderr_has) {
        EXPECT_NE(err_text.find(text + "\n"), std::string::npos) << "missing on stderr: " << text << "\n" << err_text;
    }
    for (const auto& text : t.stdout_not) {
        EXPECT_EQ(out_text.find(text), std::string::npos) << "unexpected on stdout: " << text;
    }
    for (const auto& text : t.stderr_not) {
        EXPECT_EQ(err_text.find(text), std::string::npos) << "unexpected on stderr: " << text << "\n" << err_text;
    }
}

std::vector<std::string> transcripts() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(transcript_dir())) {
        if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Agent, AgentTranscript, ::testing::ValuesIn(transcripts()), [](const auto& info) {
    std::string name = info.param.substr(0, info.param.size() - 4);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

}  // namespace
