// Secrets as programs and people print them (tests/helvo_core/fixtures/scrub_secrets.txt) through every way text
// leaves the machine: the program's log, the page's log (its messages and its scope), the engine's standard error,
// a problem report's description and the report's log tail. No value of the corpus comes out of any of them; the
// innocent lines (scrub_innocent.txt) come out whole.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../helvo_core/test_support.h"
#include "../test_paths.h"
#include "common/utf8.h"
#include "commands/frontend_log.h"
#include "services/diagnostics/diagnostics.h"
#include "services/diagnostics/log.h"
#include "services/diagnostics/pii_scrub.h"

namespace helvo {
namespace {

namespace diagnostics = services::diagnostics;
namespace fs = std::filesystem;
using nlohmann::json;

struct Block {
    std::string what;
    std::string text;
    std::vector<std::string> secrets;
};

// The blocks of a corpus file: "=== what", the text's lines, and, in the secrets file, "--- secrets" and the values.
std::vector<Block> read_blocks(const std::string& name) {
    std::ifstream in(helvo::testing::source_path("/tests/helvo_core/fixtures/") + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<Block> blocks;
    std::vector<std::string> lines;
    bool in_secrets = false;
    const auto close = [&] {
        if (blocks.empty()) return;
        std::string& text = blocks.back().text;
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        // (the blank line that parts one block from the next belongs to neither)
        while (!text.empty() && text.back() == '\n') text.pop_back();
        lines.clear();
    };
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#") && blocks.empty()) continue;
        if (line.starts_with("=== ")) {
            if (!in_secrets) close();
            blocks.push_back({line.substr(4), {}, {}});
            in_secrets = false;
        } else if (line == "--- secrets") {
            close();
            in_secrets = true;
        } else if (in_secrets) {
            if (!line.empty()) blocks.back().secrets.push_back(line);
        } else if (!blocks.empty()) {
            lines.push_back(line);
        }
    }
    if (!in_secrets) close();
    return blocks;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A page log entry.
json entry(const std::string& scope, const std::string& message) {
    return {{"level", "error"}, {"scope", scope}, {"message", message}};
}

// One way out: what it writes for a text (the texts its writer was handed; the whole file where it writes one).
struct Outlet {
    std::string name;
    std::function<std::string(const std::string& text, const fs::path& dir)> out;
};

// Writes `text` through the engine's standard-error path: line by line, held while a value is awaited.
std::string through_engine_stderr(const std::string& text, diagnostics::LogFileWriter& file) {
    std::string written;
    diagnostics::HeldLines held([&](std::string_view scrubbed) {
        written += std::string(scrubbed) + "\n";
        file.append_lines("STDERR", "engine", scrubbed);
    });
    for (std::string& line : lines_of(text)) held.push(std::move(line));
    held.flush();
    return written;
}

// Writes `text` through the page's log: one entry, then one entry a line.
std::string through_page_log(const std::string& text, diagnostics::LogFileWriter& file) {
    std::string written;
    const auto write = [&](std::string_view level, std::string_view target, std::string_view message) {
        written += std::string(message) + "\n";
        file.append(level, target, message);
    };
    commands::write_frontend_log_batch(json::array({entry("console", text)}), write);
    json entries = json::array();
    for (const std::string& line : lines_of(text)) entries.push_back(entry("console", line));
    commands::write_frontend_log_batch(entries, write);
    return written;
}

std::vector<Outlet> outlets() {
    return {
        {"the scrubber", [](const std::string& text, const fs::path&) { return diagnostics::scrub_pii(text); }},
        {"the program's log",
         [](const std::string& text, const fs::path& dir) {
             diagnostics::LogFileWriter file(dir / "program.log");
             file.append("INFO", "app:test", text);
             return read_file(file.path());
         }},
        {"the engine's standard error",
         [](const std::string& text, const fs::path& dir) {
             diagnostics::LogFileWriter file(dir / "engine.log");
             through_engine_stderr(text, file);
             return read_file(file.path());
         }},
        {"the page's log",
         [](const std::string& text, const fs::path& dir) {
             diagnostics::LogFileWriter file(dir / "page.log");
             through_page_log(text, file);
             return read_file(file.path());
         }},
        {"the page's log scope",
         [](const std::string& text, const fs::path&) {
             std::string target;
             commands::write_frontend_log_batch(
                 json::array({entry(text, "x")}),
                 [&](std::string_view, std::string_view t, std::string_view) { target = t; });
             return target;
         }},
        {"a problem report's description",
         [](const std::string& text, const fs::path& dir) {
             diagnostics::SubmitDiagnosticArgs args{text, false, "user_report", std::nullopt, std::nullopt};
             return diagnostics::diagnostic_request_body(args, dir / "yok.log", utc_now())["description"]
                 .get<std::string>();
         }},
        {"a problem report's log tail",
         [](const std::string& text, const fs::path& dir) {
             diagnostics::LogFileWriter file(dir / "helvo.log");
             file.append("WARN", "app:test", text);
             through_engine_stderr(text, file);
             through_page_log(text, file);
             return diagnostics::build_diagnostic_bundle_from(file.path(), 2000, std::nullopt, utc_now())
                 .dump(-1, ' ', false, json::error_handler_t::replace);
         }},
        {"a log tail an earlier version wrote unscrubbed",
         [](const std::string& text, const fs::path& dir) {
             std::ofstream old(dir / "eski.log", std::ios::binary);
             for (const std::string& line : lines_of(text)) {
                 old << "2026-12-01T08:00:00.000Z [STDERR] [engine] " << line << "\n";
             }
             old.close();
             return diagnostics::build_diagnostic_bundle_from(dir / "eski.log", 2000, std::nullopt, utc_now())
                 .dump(-1, ' ', false, json::error_handler_t::replace);
         }},
    };
}

// What the page's log keeps of a secret in its scope: its letters and digits and "-", "." and "_".
std::string as_in_a_scope(const std::string& secret) {
    std::string kept;
    for (char c : secret) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || (c & 0x80)) kept += c;
    }
    return kept;
}

TEST(SecretCorpus, NoValueLeavesThroughAnyWayOut) {
    const std::vector<Block> blocks = read_blocks("scrub_secrets.txt");
    ASSERT_GT(blocks.size(), 40u);
    for (const Outlet& outlet : outlets()) {
        for (const Block& block : blocks) {
            ASSERT_FALSE(block.secrets.empty()) << block.what;
            testing::TempDir dir;
            const std::string out = outlet.out(block.text, dir.path());
            for (const std::string& secret : block.secrets) {
                const std::string seen = outlet.name == "the page's log scope" ? as_in_a_scope(secret) : secret;
                EXPECT_EQ(out.find(seen), std::string::npos)
                    << outlet.name << " let through \"" << secret << "\" of: " << block.what << "\n"
                    << block.text << "\n-- wrote:\n"
                    << out;
            }
        }
    }
}

TEST(SecretCorpus, InnocentLinesComeOutWhole) {
    const std::vector<Block> blocks = read_blocks("scrub_innocent.txt");
    ASSERT_GT(blocks.size(), 15u);
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.what + ":\n" + block.text);
        testing::TempDir dir;
        EXPECT_EQ(diagnostics::scrub_pii(block.text), block.text) << "the scrubber";
        diagnostics::SubmitDiagnosticArgs args{block.text, false, "user_report", std::nullopt, std::nullopt};
        EXPECT_EQ(diagnostics::diagnostic_request_body(args, dir.path() / "yok.log", utc_now())["description"],
                  block.text)
            << "a problem report's description";
        diagnostics::LogFileWriter file(dir.path() / "helvo.log");
        EXPECT_EQ(through_engine_stderr(block.text, file), block.text + "\n") << "the engine's standard error";
        // (the page's log writes the text as one entry, then an entry a line)
        std::string page;
        for (const std::string& line : lines_of(block.text)) page += line + "\n";
        EXPECT_EQ(through_page_log(block.text, file), block.text + "\n" + page) << "the page's log";
    }
}

// The second corpus (scrub_independent_corpus.tsv), written apart from the first by someone who read neither the rules nor
// their word lists: one case a line, a secret that must not survive or an innocent line that must come out whole.
struct Case {
    std::string id;
    bool secret = false;
    std::string value;
    std::string text;
};

// "\\" "\n" "\r" "\t" "\xNN" (a byte) and "\uNNNN" (a code point) as the file writes them.
std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n') {
            out += '\n';
        } else if (c == 'r') {
            out += '\r';
        } else if (c == 't') {
            out += '\t';
        } else if (c == 'x') {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else if (c == 'u') {
            utf8::append(out, static_cast<char32_t>(std::stoi(std::string(text.substr(i + 1, 4)), nullptr, 16)));
            i += 4;
        } else {
            out += c;
        }
    }
    return out;
}

// The tables of cases: the first, and a second and a third written later by other testers the same way (each
// numbering its own rows), all read by the same tests.
constexpr const char* case_tables[] = {"scrub_independent_corpus.tsv", "scrub_independent_corpus_2.tsv",
                                       "scrub_independent_corpus_3.tsv"};

std::vector<Case> read_cases(const std::string& name) {
    std::ifstream in(helvo::testing::source_path("/tests/helvo_core/fixtures/") + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<Case> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.starts_with("#")) continue;
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        EXPECT_GE(fields.size(), 6u) << line;
        if (fields.size() < 6) continue;
        cases.push_back({fields[0], fields[1] == "S", unescape(fields[4]), unescape(fields[5])});
    }
    return cases;
}

// No secret of `cases` comes out of any way out.
void expect_no_secret_survives(const std::vector<Case>& cases) {
    for (const Outlet& outlet : outlets()) {
        for (const Case& c : cases) {
            if (!c.secret) continue;
            testing::TempDir dir;
            const std::string out = outlet.out(c.text, dir.path());
            const std::string seen = outlet.name == "the page's log scope" ? as_in_a_scope(c.value) : c.value;
            EXPECT_EQ(out.find(seen), std::string::npos)
                << outlet.name << " let through case " << c.id << " \"" << c.value << "\" of:\n"
                << c.text << "\n-- wrote:\n"
                << out;
        }
    }
}

TEST(IndependentCorpus, NoSecretSurvivesAnyWayOut) {
    for (const char* table : case_tables) {
        SCOPED_TRACE(table);
        const std::vector<Case> cases = read_cases(table);
        // (each table read whole: the first two hold hundreds of rows, the third the rows met so far)
        ASSERT_GT(cases.size(), std::string_view(table).ends_with("_3.tsv") ? 20u : 300u);
        expect_no_secret_survives(cases);
    }
}

// The log file's writer scrubs again what the held lines wrote scrubbed: a second pass changes nothing.
TEST(IndependentCorpus, ScrubbingTwiceChangesNothing) {
    for (const char* table : case_tables) {
        for (const Case& c : read_cases(table)) {
            const std::string once = diagnostics::scrub_pii(c.text);
            EXPECT_EQ(diagnostics::scrub_pii(once), once) << table << " case " << c.id << ":\n" << c.text;
        }
    }
    // A masked value the second pass took for one running to the end of its line: the rest of the entry was lost.
    testing::TempDir dir;
    diagnostics::LogFileWriter file(dir.path() / "helvo.log");
    const std::string masked = R"({"pin": [REDACTED-SECRET], "user": "rapor", "birim": "Kardiyoloji"})";
    // (the page's log writes the text as one entry, then an entry a line)
    EXPECT_EQ(through_page_log(R"({"pin": 4821, "user": "rapor", "birim": "Kardiyoloji"})", file),
              masked + "\n" + masked + "\n");
    EXPECT_NE(read_file(file.path()).find("] " + masked + "\n"), std::string::npos) << read_file(file.path());
}

// Innocent lines come out whole: the scrubber, a report's description, the engine's standard error, the page's log,
// and a report's log tail, read from a log an earlier version wrote unscrubbed (a line there loses nothing, nor
// does any line after it).
void expect_innocent_lines_whole(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        if (c.secret) continue;
        SCOPED_TRACE("case " + c.id + ":\n" + c.text);
        testing::TempDir dir;
        EXPECT_EQ(diagnostics::scrub_pii(c.text), c.text) << "the scrubber";
        diagnostics::SubmitDiagnosticArgs args{c.text, false, "user_report", std::nullopt, std::nullopt};
        EXPECT_EQ(diagnostics::diagnostic_request_body(args, dir.path() / "yok.log", utc_now())["description"], c.text)
            << "a problem report's description";
        diagnostics::LogFileWriter file(dir.path() / "helvo.log");
        EXPECT_EQ(through_engine_stderr(c.text, file), c.text + "\n") << "the engine's standard error";
        std::string page;
        for (const std::string& line : lines_of(c.text)) page += line + "\n";
        EXPECT_EQ(through_page_log(c.text, file), c.text + "\n" + page) << "the page's log";
        {
            std::ofstream old(dir.path() / "eski.log", std::ios::binary);
            for (const std::string& line : lines_of(c.text))
                old << "2026-12-01T08:00:00.000Z [WARN] [app:x] " << line << "\n";
            old << "2026-12-01T08:00:01.000Z [INFO] [app:sidecar] sonraki satır\n";
        }
        const std::string tail =
            diagnostics::build_diagnostic_bundle_from(dir.path() / "eski.log", 2000, std::nullopt, utc_now())
                .dump(-1, ' ', false, json::error_handler_t::replace);
        std::vector<std::string> logged = lines_of(c.text);
        for (std::string& line : logged) line.insert(0, "[app:x] ");
        logged.emplace_back("[app:sidecar] sonraki satır");
        for (const std::string& line : logged) {
            const std::string written = json(line).dump(-1, ' ', false, json::error_handler_t::replace);
            EXPECT_NE(tail.find(written.substr(1, written.size() - 2)), std::string::npos)
                << "a problem report's log tail lost: " << line << "\n-- wrote:\n"
                << tail;
        }
    }
}

TEST(IndependentCorpus, InnocentLinesComeOutWhole) {
    for (const char* table : case_tables) {
        SCOPED_TRACE(table);
        expect_innocent_lines_whole(read_cases(table));
    }
}

}  // namespace
}  // namespace helvo
