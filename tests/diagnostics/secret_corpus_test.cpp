// The corpora written apart from the scrubber are its judge: secrets as programs and people print them
// (tests/helvo_core/fixtures/scrub_secrets.txt and the tables scrub_independent_corpus*.tsv) and innocent lines
// (scrub_innocent.txt and the tables' I rows), each through every way text leaves the machine: the scrubber, the
// program's log, the engine's standard error through the held lines, the page's log (its messages and its scope), a
// problem report's description, the report's log tail, and a tail an earlier version wrote unscrubbed. No secret
// comes out of any of them and the innocent lines come out whole, but for the tables' rows marked known, way by way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <span>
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

// Writes `text` through the engine's standard-error path: line by line, held while a value is awaited.
void through_engine_stderr(const std::string& text, diagnostics::LogFileWriter& file) {
    diagnostics::HeldLines held([&](std::string_view scrubbed) { file.append_lines("STDERR", "engine", scrubbed); });
    for (std::string& line : lines_of(text)) held.push(std::move(line));
    held.flush();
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

// The tables of cases written apart from the scrubber (scrub_independent_corpus*.tsv), one case a line, each table
// naming its columns in its "#   id  kind ..." line. Kinds: S, the secret must not come out; I, the text must come
// out whole; P, the secret must not come out and the rest of its line must (a value masked, the words around it
// kept). `known`: "-", or where a row still fails and why, "all: why" or "log,engine: why", several such parts joined
// by " | ". A row fails the test through a way out not marked, and also through a marked one where it now passes:
// the mark is then to be taken away.
enum class Kind { secret, innocent, secret_in_kept_line };

struct Case {
    std::string table;
    std::string id;
    Kind kind = Kind::secret;
    std::string secret;
    std::string text;
    std::map<std::string, std::string> known;  // way out -> why the row still fails there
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

std::vector<std::string> split(std::string_view text, std::string_view by) {
    std::vector<std::string> out;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(by, from);
        out.emplace_back(text.substr(from, at - from));
        if (at == std::string_view::npos) return out;
        from = at + by.size();
    }
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

// The tables: the first three by three testers who read neither the rules nor each other's tables, the fourth of
// forms a later tester found missed and of innocent lines found changed, written as new examples.
constexpr const char* case_tables[] = {"scrub_independent_corpus.tsv", "scrub_independent_corpus_2.tsv",
                                       "scrub_independent_corpus_3.tsv", "scrub_independent_corpus_4.tsv"};

// The ways out, by the names a table's `known` column uses.
constexpr const char* way_keys[] = {"scrubber", "log", "engine", "page", "scope", "report", "tail", "old-tail"};

std::vector<Case> read_cases(const std::string& table) {
    std::ifstream in(helvo::testing::source_path("/tests/helvo_core/fixtures/") + table);
    EXPECT_TRUE(in.good()) << table;
    std::vector<std::string> columns;
    std::vector<Case> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#   id  ")) {
            std::istringstream names(line.substr(1));
            for (std::string name; names >> name;) columns.push_back(name);
        }
        if (line.empty() || line.starts_with("#")) continue;
        const std::vector<std::string> fields = split(line, "\t");
        if (fields.size() != columns.size()) {
            ADD_FAILURE() << table << ": " << fields.size() << " fields where the columns line names " << columns.size()
                          << ":\n"
                          << line;
            continue;
        }
        const auto field = [&](std::string_view name) -> const std::string& {
            return fields[static_cast<std::size_t>(std::ranges::find(columns, name) - columns.begin())];
        };
        Case c{table, field("id"), Kind::secret, unescape(field("secret")), unescape(field("text")), {}};
        if (field("kind") == "I") {
            c.kind = Kind::innocent;
        } else if (field("kind") == "P") {
            c.kind = Kind::secret_in_kept_line;
        } else {
            EXPECT_EQ(field("kind"), "S") << table << " case " << c.id;
        }
        if (c.kind != Kind::innocent) {
            EXPECT_NE(c.text.find(c.secret), std::string::npos) << table << " case " << c.id << ": no secret in it";
        }
        if (field("known") != "-") {
            for (const std::string& part : split(field("known"), " | ")) {
                const std::size_t colon = part.find(": ");
                EXPECT_NE(colon, std::string::npos) << table << " case " << c.id << ": a mark without its reason";
                const std::string why = trimmed(part.substr(colon + 2));
                for (const std::string& way : split(part.substr(0, colon), ",")) {
                    if (way == "all") {
                        for (const char* key : way_keys) {
                            if (c.kind != Kind::innocent || std::string_view(key) != "scope") c.known[key] = why;
                        }
                    } else {
                        EXPECT_TRUE(std::ranges::find(way_keys, way) != std::end(way_keys))
                            << table << " case " << c.id << ": no way out named " << way;
                        c.known[way] = why;
                    }
                }
            }
        }
        cases.push_back(std::move(c));
    }
    EXPECT_FALSE(columns.empty() || std::ranges::find(columns, "known") == columns.end())
        << table << ": no columns line naming `known`";
    return cases;
}

// Every file line's time, level and source taken away: what the messages were (a fixed clock writes the lines).
const std::string log_time = "2026-12-01T08:00:00.000Z [";
UtcTime log_clock() { return UtcTime::from_unix_millis(1796112000000); }

std::string messages_in(const std::string& file) {
    std::string out;
    for (const std::string& line : lines_of(file)) {
        std::string_view message = line;
        if (message.starts_with(log_time)) {
            const std::size_t level_end = message.find("] [");
            const std::size_t target_end = message.find("] ", level_end == std::string_view::npos ? 0 : level_end + 3);
            if (level_end != std::string_view::npos && target_end != std::string_view::npos) {
                message.remove_prefix(target_end + 2);
            }
        }
        out += std::string(message) + "\n";
    }
    return out;
}

// `text` as a JSON string holds it, without the quotes.
std::string as_json_text(const std::string& text) {
    const std::string dumped = json(text).dump(-1, ' ', false, json::error_handler_t::replace);
    return dumped.substr(1, dumped.size() - 2);
}

// Whether each line of `text`, after `prefix`, is in a bundle's text.
bool bundle_holds_lines(const std::string& bundle, const std::string& text, const std::string& prefix) {
    for (const std::string& line : lines_of(text)) {
        if (bundle.find(as_json_text(prefix + line)) == std::string::npos) return false;
    }
    return true;
}

// One way out: what leaves the machine for a case, and, for innocent lines, whether the text came out whole.
struct Way {
    std::string key;
    std::string name;
    std::function<std::string(const Case& c, const fs::path& dir)> out;
    std::function<bool(const std::string& text, const std::string& out)> whole;  // empty: secrets only
    bool json_text = false;  // its output is a bundle, strings escaped as JSON writes them
};

std::vector<Way> ways_out() {
    const auto old_log = [](const Case& c, const fs::path& dir) {
        // Secrets as the engine's lines; innocent lines as the program's, with a line of another source after them
        // that they must not take with them.
        std::ofstream old(dir / "eski.log", std::ios::binary);
        for (const std::string& line : lines_of(c.text)) {
            old << log_time << (c.kind == Kind::innocent ? "WARN] [app:x] " : "STDERR] [engine] ") << line << "\n";
        }
        if (c.kind == Kind::innocent) old << "2026-12-01T08:00:01.000Z [INFO] [app:sidecar] sonraki satır\n";
        old.close();
        return diagnostics::build_diagnostic_bundle_from(dir / "eski.log", 2000, std::nullopt, utc_now())
            .dump(-1, ' ', false, json::error_handler_t::replace);
    };
    return {
        {"scrubber", "the scrubber", [](const Case& c, const fs::path&) { return diagnostics::scrub_pii(c.text); },
         [](const std::string& text, const std::string& out) { return out == text; }},
        {"log", "the program's log",
         [](const Case& c, const fs::path& dir) {
             diagnostics::LogFileWriter file(dir / "program.log", log_clock);
             file.append("INFO", "app:test", c.text);
             return read_file(file.path());
         },
         [](const std::string& text, const std::string& out) { return messages_in(out) == messages_in(text + "\n"); }},
        {"engine", "the engine's standard error (the held lines)",
         [](const Case& c, const fs::path& dir) {
             diagnostics::LogFileWriter file(dir / "engine.log", log_clock);
             through_engine_stderr(c.text, file);
             return read_file(file.path());
         },
         [](const std::string& text, const std::string& out) {
             // (the file's lines lose a carriage return at their end)
             std::string lines;
             for (std::string line : lines_of(text)) {
                 if (line.ends_with('\r')) line.pop_back();
                 lines += line + "\n";
             }
             return messages_in(out) == lines;
         }},
        {"page", "the page's log",
         [](const Case& c, const fs::path& dir) {
             diagnostics::LogFileWriter file(dir / "page.log", log_clock);
             through_page_log(c.text, file);
             return read_file(file.path());
         },
         [](const std::string& text, const std::string& out) {
             // (the page's log writes the text as one entry, then an entry a line)
             std::string expected = text + "\n";
             for (const std::string& line : lines_of(text)) expected += line + "\n";
             return messages_in(out) == messages_in(expected);
         }},
        {"scope",
         "the page's log scope",
         [](const Case& c, const fs::path&) {
             std::string target;
             commands::write_frontend_log_batch(
                 json::array({entry(c.text, "x")}),
                 [&](std::string_view, std::string_view t, std::string_view) { target = t; });
             return target;
         },
         {}},
        {"report", "a problem report's description",
         [](const Case& c, const fs::path& dir) {
             diagnostics::SubmitDiagnosticArgs args{c.text, false, "user_report", std::nullopt, std::nullopt};
             return diagnostics::diagnostic_request_body(args, dir / "yok.log", utc_now())["description"]
                 .get<std::string>();
         },
         [](const std::string& text, const std::string& out) { return out == text; }},
        {"tail", "a problem report's log tail",
         [](const Case& c, const fs::path& dir) {
             diagnostics::LogFileWriter file(dir / "helvo.log");
             file.append("WARN", "app:test", c.text);
             through_engine_stderr(c.text, file);
             through_page_log(c.text, file);
             return diagnostics::build_diagnostic_bundle_from(file.path(), 2000, std::nullopt, utc_now())
                 .dump(-1, ' ', false, json::error_handler_t::replace);
         },
         [](const std::string& text, const std::string& out) { return bundle_holds_lines(out, text, ""); }, true},
        {"old-tail", "a log tail an earlier version wrote unscrubbed", old_log,
         [](const std::string& text, const std::string& out) {
             return bundle_holds_lines(out, text, "[app:x] ") &&
                    bundle_holds_lines(out, "sonraki satır", "[app:sidecar] ");
         },
         true},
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

// Whether a case passes through a way out; `why` says what went wrong when it does not.
bool passes(const Case& c, const Way& way, const std::string& out, std::string& why) {
    if (c.kind == Kind::innocent) {
        why = "changed the innocent text";
        return way.whole(c.text, out);
    }
    const std::string seen = way.key == "scope" ? as_in_a_scope(c.secret) : c.secret;
    if (out.find(seen) != std::string::npos) {
        why = "let the secret through";
        return false;
    }
    if (c.kind == Kind::secret_in_kept_line && way.key != "scope") {
        // The secret's line around it: what stands before the secret and what follows it, each to its line's end.
        const std::size_t at = c.text.find(c.secret);
        const std::size_t line_start = c.text.rfind('\n', at) == std::string::npos ? 0 : c.text.rfind('\n', at) + 1;
        const std::size_t end = at + c.secret.size();
        const std::size_t line_end = std::min(c.text.find_first_of("\r\n", end), c.text.size());
        for (const std::string& piece :
             {c.text.substr(line_start, at - line_start), c.text.substr(end, line_end - end)}) {
            if (out.find(way.json_text ? as_json_text(piece) : piece) == std::string::npos) {
                why = "lost the rest of the secret's line: \"" + piece + "\"";
                return false;
            }
        }
    }
    return true;
}

// Runs every case through every way out: a failure where no mark says so, a pass where one does.
void judge(std::span<const Case> cases) {
    const std::vector<Way> ways = ways_out();
    for (const Case& c : cases) {
        for (const Way& way : ways) {
            if (c.kind == Kind::innocent && !way.whole) continue;
            testing::TempDir dir;
            const std::string out = way.out(c, dir.path());
            std::string why;
            const bool passed = passes(c, way, out, why);
            const auto mark = c.known.find(way.key);
            if (!passed && mark == c.known.end()) {
                ADD_FAILURE() << c.table << " case " << c.id << ": " << way.name << " (" << way.key << ") " << why
                              << ":\n"
                              << c.text << "\n-- wrote:\n"
                              << out;
            } else if (passed && mark != c.known.end()) {
                ADD_FAILURE() << c.table << " case " << c.id << " now passes through " << way.name << " (" << way.key
                              << "): take away its known mark there (\"" << mark->second << "\")";
            }
        }
    }
}

// The block corpora as cases: each secret of a block a case of its own, each innocent block one.
std::vector<Case> block_cases(const std::string& name, Kind kind) {
    std::vector<Case> cases;
    for (const Block& block : read_blocks(name)) {
        if (kind == Kind::innocent) {
            cases.push_back({name, block.what, kind, {}, block.text, {}});
            continue;
        }
        EXPECT_FALSE(block.secrets.empty()) << block.what;
        for (const std::string& secret : block.secrets)
            cases.push_back({name, block.what, kind, secret, block.text, {}});
    }
    return cases;
}

TEST(SecretCorpus, NoValueLeavesThroughAnyWayOut) {
    const std::vector<Case> cases = block_cases("scrub_secrets.txt", Kind::secret);
    ASSERT_GT(cases.size(), 40u);
    judge(cases);
}

TEST(SecretCorpus, InnocentLinesComeOutWhole) {
    const std::vector<Case> cases = block_cases("scrub_innocent.txt", Kind::innocent);
    ASSERT_GT(cases.size(), 15u);
    judge(cases);
}

std::vector<Case> all_cases() {
    std::vector<Case> all;
    for (const char* table : case_tables) {
        std::vector<Case> cases = read_cases(table);
        EXPECT_FALSE(cases.empty()) << table;
        std::set<std::string> ids;
        for (const Case& c : cases) EXPECT_TRUE(ids.insert(c.id).second) << table << ": case " << c.id << " twice";
        std::ranges::move(cases, std::back_inserter(all));
    }
    return all;
}

TEST(IndependentCorpus, EveryRowThroughEveryWayOut) {
    judge(all_cases());
    // What each table holds: its rows, those that pass through every way out, those still marked known somewhere.
    for (const char* table : case_tables) {
        const std::vector<Case> cases = read_cases(table);
        const auto known = std::ranges::count_if(cases, [](const Case& c) { return !c.known.empty(); });
        std::printf("%s: %zu rows, %td passing, %td known\n", table, cases.size(),
                    static_cast<std::ptrdiff_t>(cases.size()) - known, known);
    }
}

// The log file's writer scrubs again what the held lines wrote scrubbed: a second pass changes nothing.
TEST(IndependentCorpus, ScrubbingTwiceChangesNothing) {
    for (const Case& c : all_cases()) {
        const std::string once = diagnostics::scrub_pii(c.text);
        EXPECT_EQ(diagnostics::scrub_pii(once), once) << c.table << " case " << c.id << ":\n" << c.text;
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

}  // namespace
}  // namespace helvo
