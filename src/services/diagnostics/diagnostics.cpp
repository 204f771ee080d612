#include "services/diagnostics/diagnostics.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "common/json.h"
#include "common/typed_json.h"
#include "common/utf8.h"
#include "services/app_version.h"
#include "services/http_client.h"
#include "services/diagnostics/log.h"
#include "services/diagnostics/pii_scrub.h"

namespace helvo::services::diagnostics {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view diagnostics_log_target = "helvo_lib::diagnostics";
constexpr std::size_t read_buffer_size = 8 * 1024;

// The newest `capacity` lines seen, in a ring; slots keep their storage from one line to the next.
class LineRing {
public:
    explicit LineRing(std::size_t capacity) : slots_(capacity) {}

    void push(std::string_view line) {
        slots_[next_].assign(line.data(), line.size());
        next_ = (next_ + 1) % slots_.size();
        if (size_ < slots_.size()) ++size_;
    }

    std::vector<std::string> take_in_order() {
        std::vector<std::string> out;
        out.reserve(size_);
        const std::size_t first = (next_ + slots_.size() - size_) % slots_.size();
        for (std::size_t i = 0; i < size_; ++i) out.push_back(std::move(slots_[(first + i) % slots_.size()]));
        return out;
    }

private:
    std::vector<std::string> slots_;
    std::size_t next_ = 0;
    std::size_t size_ = 0;
};

// Feeds the lines of one file into the ring; stops at the end, a read error or the first line that is not UTF-8.
void read_file_lines(const fs::path& path, LineRing& ring) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[read_buffer_size];
    std::string pending;
    // False once a line was not valid UTF-8: the rest of the file is not read.
    const auto emit = [&](std::string_view line) {
        if (!utf8::is_valid(line)) return false;
        ring.push(line);
        return true;
    };
    bool going = true;
    while (going) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0 && !pending.empty()) emit(pending);
            break;
        }
        std::string_view chunk(buffer, static_cast<std::size_t>(got));
        while (!chunk.empty()) {
            const auto* lf = static_cast<const char*>(std::memchr(chunk.data(), '\n', chunk.size()));
            if (lf == nullptr) {
                pending.append(chunk);
                break;
            }
            const std::size_t length = static_cast<std::size_t>(lf - chunk.data());
            std::string_view line;
            if (pending.empty()) {
                line = chunk.substr(0, length);
            } else {
                pending.append(chunk.substr(0, length));
                line = pending;
            }
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            going = emit(line);
            pending.clear();
            chunk.remove_prefix(length + 1);
            if (!going) break;
        }
    }
    ::close(fd);
}

std::string no_trailing_slashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
}

using typed_json::assign;
using typed_json::Field;
using typed_json::Node;
using typed_json::Reader;
using typed_json::Result;

const Field<SubmitDiagnosticArgs> submit_fields[] = {
    {"description",
     [](const Reader& r, const Node& n, SubmitDiagnosticArgs& a) { return assign(r.string(n), a.description); }},
    {"include_logs",
     [](const Reader& r, const Node& n, SubmitDiagnosticArgs& a) { return assign(r.boolean(n), a.include_logs); }},
    {"severity",
     [](const Reader& r, const Node& n, SubmitDiagnosticArgs& a) { return assign(r.string(n), a.severity); }},
    {"access_token",
     [](const Reader& r, const Node& n, SubmitDiagnosticArgs& a) -> Result<void> {
         if (n.is_null()) return {};
         return assign(r.string(n), a.access_token);
     },
     false},
    {"client_state",
     [](const Reader& r, const Node& n, SubmitDiagnosticArgs& a) -> Result<void> {
         if (n.is_null()) return {};
         return assign(r.any(n), a.client_state);
     },
     false},
};

// `name` in lower case for the secret-name test: ASCII letters, and the Turkish capitals Ş, İ and I (İ and ı
// become a plain "i", so "ŞİFRE" and "şıfre" read as "şifre"). Other bytes stay.
std::string folded_member_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (c == 0xC5 && next == 0x9E) {  // Ş
            out += "ş";
            ++i;
        } else if (c == 0xC4 && (next == 0xB0 || next == 0xB1)) {  // İ, ı
            out.push_back('i');
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Whether one of the name's parts is exactly `word` (lower case): parts are runs of ASCII letters, split where a
// lower-case letter is followed by a capital ("userPw" is "user" and "Pw").
bool has_name_part(std::string_view name, std::string_view word) {
    const auto is_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto is_lower = [](char c) { return c >= 'a' && c <= 'z'; };
    std::size_t start = 0;
    while (start < name.size()) {
        if (!is_upper(name[start]) && !is_lower(name[start])) {
            ++start;
            continue;
        }
        std::size_t end = start + 1;
        while (end < name.size() && (is_lower(name[end]) || (is_upper(name[end]) && !is_lower(name[end - 1])))) ++end;
        if (end - start == word.size() &&
            std::equal(word.begin(), word.end(), name.begin() + start,
                       [&](char w, char c) { return w == (is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c); })) {
            return true;
        }
        start = end;
    }
    return false;
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> out;
    for (;;) {
        const std::size_t end = text.find('\n');
        out.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// `lines` scrubbed as one text of lines, and cut into lines again.
std::vector<std::string> scrubbed_as_one_text(const std::vector<std::string>& lines) {
    if (lines.empty()) return {};
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    text.pop_back();
    return split_lines(scrub_pii(text));
}

// The length of a log file line's part before its message ("<time> [<level>] [<target>] "), or 0 for a line that
// is none (a later line of a message that held line breaks).
std::size_t log_line_prefix(std::string_view line) {
    constexpr std::size_t time_size = 24;  // 2026-12-01T08:00:00.000Z
    if (line.size() < time_size + 2 || line[time_size - 1] != 'Z' || line[10] != 'T' ||
        line.substr(time_size, 2) != " [") {
        return 0;
    }
    const std::size_t level_end = line.find("] [", time_size + 2);
    if (level_end == std::string_view::npos) return 0;
    const std::size_t target_end = line.find("] ", level_end + 3);
    return target_end == std::string_view::npos ? 0 : target_end + 2;
}

// The messages of the lines that follow each other from one source (one level and target) scrubbed as one text,
// without the time and the source between them: the value on the line after its name ("password:", a key's lines,
// a pair's value) is read as the output wrote it, as the log's writer reads it today. Each line keeps its own
// beginning; a message that scrubbing made shorter by lines leaves the later beginnings out.
std::vector<std::string> scrubbed_by_source(const std::vector<std::string>& lines) {
    constexpr std::size_t time_size = 24;
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < lines.size()) {
        const std::size_t first = log_line_prefix(lines[at]);
        if (first == 0) {
            // (the rest of a message whose first line lies before the tail: its lines as one text)
            std::vector<std::string> rest;
            for (; at < lines.size() && log_line_prefix(lines[at]) == 0; ++at) rest.push_back(lines[at]);
            for (std::string& line : scrubbed_as_one_text(rest)) out.push_back(std::move(line));
            continue;
        }
        const std::string_view source = std::string_view(lines[at]).substr(time_size, first - time_size);
        std::size_t end = at + 1;
        for (; end < lines.size(); ++end) {
            const std::size_t prefix = log_line_prefix(lines[end]);
            if (prefix > 0 && std::string_view(lines[end]).substr(time_size, prefix - time_size) != source) break;
        }
        std::string messages;
        for (std::size_t i = at; i < end; ++i) {
            if (i > at) messages += '\n';
            messages += std::string_view(lines[i]).substr(log_line_prefix(lines[i]));
        }
        const std::vector<std::string> scrubbed = split_lines(scrub_pii(messages));
        for (std::size_t i = 0; i < scrubbed.size(); ++i) {
            const std::size_t line = at + i;
            out.push_back((line < end ? lines[line].substr(0, log_line_prefix(lines[line])) : std::string()) +
                          scrubbed[i]);
        }
        at = end;
    }
    return out;
}

}  // namespace

bool is_secret_member_name(std::string_view name) {
    static constexpr std::string_view words[] = {"token", "password", "passwd",     "pwd",     "parola", "şifre",
                                                 "sifre", "secret",   "credential", "session", "key"};
    // Too short to look for inside other words ("bypass", "upward"): only as a part of the name.
    static constexpr std::string_view parts[] = {"pass", "pw"};
    // The scrubber's key words in all their forms and spellings, and the names of sign-in material it has no key
    // word for.
    if (holds_key_word(name)) return true;
    const std::string folded = folded_member_name(name);
    return std::ranges::any_of(words, [&](std::string_view word) { return folded.find(word) != std::string::npos; }) ||
           std::ranges::any_of(parts, [&](std::string_view part) { return has_name_part(name, part); });
}

void drop_secret_members(nlohmann::json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (is_secret_member_name(it.key())) {
                it = value.erase(it);
            } else {
                drop_secret_members(*it);
                ++it;
            }
        }
    } else if (value.is_array()) {
        for (auto& element : value) drop_secret_members(element);
    }
}

std::vector<std::string> read_log_tail(const fs::path& log_file, std::size_t count) {
    if (count == 0) return {};
    LineRing ring(count);
    const std::string name = log_file.filename().native();
    if (log_file.has_parent_path() && !name.empty() && utf8::is_valid(name)) {
        for (const char* suffix : {".3", ".2", ".1"}) read_file_lines(log_file.parent_path() / (name + suffix), ring);
    }
    read_file_lines(log_file, ring);
    return ring.take_in_order();
}

nlohmann::ordered_json build_diagnostic_bundle_from(const fs::path& log_file, std::optional<std::size_t> lines,
                                                    std::optional<nlohmann::json> client_state, UtcTime now) {
    const std::size_t count = std::min(lines.value_or(bundle_default_lines), bundle_max_lines);
    nlohmann::ordered_json bundle = nlohmann::ordered_json::object();
    bundle["appVersion"] = std::string(helvo_app_version);
    bundle["os"] = std::string(build_os);
    bundle["arch"] = std::string(build_arch);
    // Scrubbed again on the way out, the messages of each source as one text: lines that an earlier version wrote
    // passed its scrubber, which missed what this one takes (a secret behind an escaped quote, a value on the line
    // after its name, a pair's value). Never the whole as one text: a line of another source is no value a line
    // before it awaits ("[ui:login] password:", then a line of the program's own).
    bundle["helvoLogTail"] = scrubbed_by_source(read_log_tail(log_file, count));
    bundle["sidecarLogTail"] = nlohmann::ordered_json::array();
    bundle["generatedAt"] = format_rfc3339_millis(now);
    if (client_state) {
        drop_secret_members(*client_state);
        bundle["clientState"] = std::move(*client_state);
    }
    return bundle;
}

nlohmann::ordered_json build_diagnostic_bundle(std::optional<std::size_t> lines,
                                               std::optional<nlohmann::json> client_state) {
    return build_diagnostic_bundle_from(log_file_path(), lines, std::move(client_state), utc_now());
}

std::expected<SubmitDiagnosticArgs, std::string> read_submit_diagnostic_args(const nlohmann::json& value) {
    Reader reader;
    return typed_json::read_record<SubmitDiagnosticArgs>(reader, typed_json::node_from_json(value),
                                                         "SubmitDiagnosticArgs", submit_fields, {});
}

std::string id_for_log(std::string_view id) {
    if (id.size() <= max_logged_id_bytes) return std::string(id);
    // Cut on a character boundary, so the line stays valid UTF-8.
    std::size_t cut = max_logged_id_bytes;
    while (cut > 0 && (static_cast<unsigned char>(id[cut]) & 0xC0) == 0x80) --cut;
    return fmt::format("{}… ({} bayt)", id.substr(0, cut), id.size());
}

std::string diagnostics_url(std::string_view base_url) { return no_trailing_slashes(base_url) + "/me/diagnostics"; }

nlohmann::json diagnostic_request_body(const SubmitDiagnosticArgs& args, const fs::path& log_file, UtcTime now) {
    nlohmann::json body = nlohmann::json::object();
    // Every field the page fills is scrubbed: the severity is free text too.
    body["description"] = scrub_pii(args.description);
    body["severity"] = scrub_pii(args.severity);
    if (args.include_logs) {
        std::optional<nlohmann::json> state;
        if (args.client_state) {
            state = *args.client_state;
            scrub_json_strings(*state);
        }
        // `json` keeps its members in ascending byte order, as the service expects them.
        body["bundle"] =
            nlohmann::json(build_diagnostic_bundle_from(log_file, bundle_default_lines, std::move(state), now));
    } else {
        body["bundle"] = nullptr;
    }
    return body;
}

std::expected<std::string, std::string> submit_diagnostic(const SubmitDiagnosticArgs& args, std::string_view base_url,
                                                          const SubmitOptions& options) {
    const fs::path log_file = options.log_file.empty() ? log_file_path() : options.log_file;
    const nlohmann::json body = diagnostic_request_body(args, log_file, utc_now());

    services::Request request;
    request.method = services::Method::post;
    request.url = diagnostics_url(base_url);
    request.headers = {{"Accept", std::string(diagnostics_accept)}, {"Content-Type", "application/json"}};
    if (args.access_token && !args.access_token->empty()) {
        request.headers.emplace_back("Authorization", "Bearer " + *args.access_token);
    }
    request.body = json::write_compact_lossy(body);
    request.timeout = options.timeout;
    request.proxy = options.proxy;
    request.ca_file = options.ca_file;

    auto response = services::send(request);
    // An answer past the limit is one whose body cannot be read.
    if (!response && response.error().kind == services::ErrorKind::too_large) {
        return std::unexpected("Invalid response: " + response.error().message);
    }
    if (!response) return std::unexpected("Network error: " + response.error().message);

    auto answer = json::parse(response->body);
    if (!answer) return std::unexpected("Invalid response: " + answer.error().describe());

    if (response->status >= 200 && response->status <= 299) {
        const auto id = answer->is_object() ? answer->find("id") : answer->end();
        if (!answer->is_object() || id == answer->end() || !id->is_string()) {
            return std::unexpected(std::string("Response missing id"));
        }
        const std::string report_id = id->get<std::string>();
        info(diagnostics_log_target, "diagnostic submitted: id={}", id_for_log(report_id));
        return report_id;
    }
    std::string message = "submission failed";
    if (answer->is_object()) {
        if (auto it = answer->find("message"); it != answer->end() && it->is_string()) message = it->get<std::string>();
    }
    return std::unexpected(fmt::format("[{}] {}", response->status, message));
}

}  // namespace helvo::services::diagnostics
