#include "commands/frontend_log.h"

#include <map>

#include "common/typed_json.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "services/diagnostics/log.h"
#include "services/diagnostics/pii_scrub.h"

namespace helvo::commands {

namespace log = services::diagnostics;

namespace {

struct Entry {
    std::string level;
    std::string scope;
    std::string message;
};

using typed_json::Node;
using typed_json::Reader;

const typed_json::Field<Entry> kEntryFields[] = {
    {"level", [](const Reader& r, const Node& n, Entry& e) { return typed_json::assign(r.string(n), e.level); }},
    {"scope", [](const Reader& r, const Node& n, Entry& e) { return typed_json::assign(r.string(n), e.scope); }},
    {"message", [](const Reader& r, const Node& n, Entry& e) { return typed_json::assign(r.string(n), e.message); }},
};

typed_json::Result<Entry> read_entry(const nlohmann::json& value) {
    return typed_json::read_record<Entry>(Reader(), typed_json::node_from_json(value), "FrontendLogEntry", kEntryFields,
                                          Entry{});
}

std::string level_name(const std::string& word) {
    if (word == "error") return "ERROR";
    if (word == "warn") return "WARN";
    return "INFO";
}

// Letters and digits in the Unicode sense (Alphabetic, Nd, Nl, No) and '-', '.', '_'; at most 48 kept.
std::string clean_scope(std::string_view scope) {
    std::string kept;
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < scope.size() && count < kFrontendLogMaxScope;) {
        auto step = utf8::next(scope, pos);
        char32_t cp = step.code_point;
        if (unicode::is_alphanumeric(cp) || cp == U'-' || cp == U'.' || cp == U'_') {
            utf8::append(kept, cp);
            ++count;
        }
        pos += step.length;
    }
    return kept.empty() ? std::string("ui") : kept;
}

std::string first_code_points(std::string_view text, std::size_t limit) {
    std::size_t pos = 0;
    for (std::size_t count = 0; pos < text.size() && count < limit; ++count) pos += utf8::next(text, pos).length;
    return std::string(text.substr(0, pos));
}

}  // namespace

std::optional<std::string> check_frontend_log_entry(const nlohmann::json& entry) {
    auto read = read_entry(entry);
    if (read) return std::nullopt;
    return read.error();
}

FrontendLogLine frontend_log_line(const nlohmann::json& entry) {
    Entry e = read_entry(entry).value();
    // The scope is the page's text like the message, and is written into the file beside it: scrubbed as it came
    // (before its marks are dropped, which would join a secret to its name), then cleaned.
    // A message too long is scrubbed before it is cut: a secret known by its shape and cut below that shape's
    // length would be known no more.
    std::string message = first_code_points(e.message, kFrontendLogMaxMessage);
    if (message.size() < e.message.size())
        message = first_code_points(log::scrub_pii(e.message), kFrontendLogMaxMessage);
    return {level_name(e.level), "ui:" + clean_scope(log::scrub_pii(e.scope)), std::move(message)};
}

PageLogWaits::PageLogWaits(LogLineWriter write) : write_(std::move(write)) {}

PageLogWaits::~PageLogWaits() { end_all(); }

void PageLogWaits::write_batch(std::string_view page, const nlohmann::json& entries) {
    // The entries of one place are lines of one output, whatever their level and whatever other places write
    // between them: a line that ends where a secret's value would start ("password:") is held and written with the
    // next ones of its place, scrubbed as one text, at the level of the last of them. The wait goes on into the
    // page's next batch (the page sends what it has every two seconds, so a name and its value may be cut apart);
    // a place that has nothing in that batch waits no longer and what it holds is written as it stands.
    std::lock_guard lock(mutex_);
    auto [found_page, page_added] = pages_.try_emplace(std::string(page));
    Places& places = found_page->second;
    for (auto& [target, place] : places) place.in_batch = false;
    std::size_t written = 0;
    for (const auto& entry : entries) {
        if (written++ == kFrontendLogMaxEntries) break;
        auto line = frontend_log_line(entry);
        auto [found, added] = places.try_emplace(line.target);
        Place& place = found->second;
        place.level = line.level;
        place.in_batch = true;
        if (added) {
            place.held.emplace([this, &place, &target = found->first](std::string_view scrubbed) {
                write_(place.level, target, scrubbed);
            });
        }
        place.held->push(std::move(line.message));
    }
    for (auto it = places.begin(); it != places.end();) {
        if (it->second.in_batch) {
            ++it;
            continue;
        }
        it->second.held->flush();
        it = places.erase(it);
    }
    if (places.empty()) pages_.erase(found_page);
}

void PageLogWaits::end_page(std::string_view page) {
    std::lock_guard lock(mutex_);
    auto found = pages_.find(page);
    if (found == pages_.end()) return;
    for (auto& [target, place] : found->second) place.held->flush();
    pages_.erase(found);
}

void PageLogWaits::end_all() {
    std::lock_guard lock(mutex_);
    for (auto& [page, places] : pages_) {
        for (auto& [target, place] : places) place.held->flush();
    }
    pages_.clear();
}

void write_frontend_log_batch(const nlohmann::json& entries, const LogLineWriter& write) {
    PageLogWaits waits(write);
    waits.write_batch("", entries);
}

PageLogWaits& page_log_waits() {
    // Each line of a message gets the file line's beginning: a page's text never writes a line that reads as
    // another source's (or as a line of the program's own), and a value written apart from its name keeps its
    // entry's time, level and place.
    // Never destroyed: the log file's writer may be gone by then; the program's ends call end_all themselves.
    static PageLogWaits& waits =
        *new PageLogWaits([](std::string_view level, std::string_view target, std::string_view message) {
            log::append_log_lines(level, target, message);
        });
    return waits;
}

CommandOutcome cmd_frontend_log_batch(CommandContext& ctx) {
    page_log_waits().write_batch(ctx.call.window_label, ctx.args.value("entries"));
    return answer_null();
}

}  // namespace helvo::commands
