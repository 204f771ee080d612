#include "backend/fake/fixture_reader.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "backend/fake/record_reader.h"
#include "common/utf8.h"

namespace helvo::agent::fake {

namespace {

using namespace reader;

Status read_integrity(const Node& node, IntegrityLevel& out) {
    if (!node.is_string()) return std::unexpected(invalid_type(node, "an integrity level"));
    for (IntegrityLevel level : {IntegrityLevel::low, IntegrityLevel::medium, IntegrityLevel::high,
                                 IntegrityLevel::system, IntegrityLevel::unknown}) {
        if (integrity_level_name(level) == node.text) {
            out = level;
            return {};
        }
    }
    return std::unexpected(Failure{
        "unknown variant `" + node.text + "`, expected one of `low`, `medium`, `high`, `system`, `unknown`", node.end});
}

Status read_process(const Node& node, FixtureProcess& out, ReadContext& context) {
    FixtureProcess process;
    const Field fields[] = {
        {"pid", true, [&](const Node& v) { return read_u32(v, process.pid); }},
        {"name", true, [&](const Node& v) { return read_string(v, process.name); }},
        {"integrity", false, [&](const Node& v) { return read_integrity(v, process.integrity); }},
        {"tokenAccessDenied", false, [&](const Node& v) { return read_bool(v, process.token_access_denied); }},
        {"windows", false, [&](const Node& v) { return read_fixture_nodes(v, process.windows, context); }},
    };
    if (auto status = read_record(node, fields, UnknownKeys::skip, 2, "a process"); !status) return status;
    out = std::move(process);
    return {};
}

Status read_processes(const Node& node, std::vector<FixtureProcess>& out, ReadContext& context) {
    if (!node.is_array()) return std::unexpected(invalid_type(node, "an array of processes"));
    std::vector<FixtureProcess> processes;
    for (const Node& item : node.items) {
        if (auto status = read_process(item, processes.emplace_back(), context); !status) return status;
    }
    out = std::move(processes);
    return {};
}

Status read_clipboard(const Node& node, std::optional<FixtureClipboard>& out) {
    if (node.is_null()) {
        out.reset();
        return {};
    }
    FixtureClipboard clipboard;
    const Field fields[] = {
        {"ownerPid", false,
         [&](const Node& v) { return read_nullable<std::uint32_t>(v, clipboard.owner_pid, read_u32); }},
        {"text", false, [&](const Node& v) { return read_nullable<std::string>(v, clipboard.text, read_string); }},
        {"formats", false, [&](const Node& v) { return read_string_list(v, clipboard.formats); }},
        {"sequence", false, [&](const Node& v) { return read_u32(v, clipboard.sequence); }},
    };
    // In the array form the owner must be written (null for none).
    if (auto status = read_record(node, fields, UnknownKeys::refuse, 1, "a clipboard"); !status) return status;
    out = std::move(clipboard);
    return {};
}

// An object keyed by fault name; a name given twice keeps its later value.
template <class T, class Read>
Status read_named_map(const Node& node, std::map<std::string, T>& out, std::string_view what, Read read) {
    if (!node.is_object()) return std::unexpected(invalid_type(node, what));
    std::map<std::string, T> map;
    for (const Member& member : node.members) {
        T value{};
        if (auto status = read(member.node(), value); !status) return status;
        map.insert_or_assign(member.key, std::move(value));
    }
    out = std::move(map);
    return {};
}

Status read_u64_list(const Node& node, std::vector<std::uint64_t>& out) {
    if (!node.is_array()) return std::unexpected(invalid_type(node, "an array of milliseconds"));
    std::vector<std::uint64_t> list;
    for (const Node& item : node.items) {
        if (auto status = read_u64(item, list.emplace_back()); !status) return status;
    }
    out = std::move(list);
    return {};
}

// A read number: decimal digits without sign or leading zeros, below 2^32.
std::optional<std::uint32_t> parse_read_number(std::string_view key) {
    if (key.empty() || key.size() > 10 || (key.size() > 1 && key.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > 0xFFFF'FFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

Status read_effects_by_read(const Node& node, EffectsByRead& out, ReadContext& context) {
    if (!node.is_object()) return std::unexpected(invalid_type(node, "an object of effect lists by read number"));
    EffectsByRead map;
    for (const Member& member : node.members) {
        const auto number = parse_read_number(member.key);
        if (!number) {
            return std::unexpected(Failure{"invalid value: \"" + member.key +
                                               "\", expected a read number (decimal, no sign or leading zeros, "
                                               "below 4294967296)",
                                           member.key_end});
        }
        std::vector<Effect> effects;
        if (auto status = read_effects(member.node(), effects, context); !status) return status;
        map.insert_or_assign(*number, std::move(effects));
    }
    out = std::move(map);
    return {};
}

Status read_chaos_box(const Node& node, std::optional<FixtureNode>& out, ReadContext& context) {
    if (node.is_null()) {
        out.reset();
        return {};
    }
    FixtureNode box;
    if (auto status = read_fixture_node(node, box, context); !status) return status;
    out = std::move(box);
    return {};
}

Status read_faults(const Node& node, FixtureFaults& out, ReadContext& context) {
    FixtureFaults faults;
    const Field fields[] = {
        {"hangMs", false,
         [&](const Node& v) { return read_named_map(v, faults.hang_ms, "an object of milliseconds", read_u64); }},
        {"panicOn", false, [&](const Node& v) { return read_string_list(v, faults.panic_on); }},
        {"hangSequenceMs", false,
         [&](const Node& v) {
             return read_named_map(v, faults.hang_sequence_ms, "an object of millisecond arrays", read_u64_list);
         }},
        {"nodeReadUs", false, [&](const Node& v) { return read_u64(v, faults.node_read_us); }},
        {"afterSnapshot", false,
         [&](const Node& v) { return read_effects_by_read(v, faults.after_snapshot, context); }},
        {"beforeTopWindowSnapshot", false,
         [&](const Node& v) { return read_effects_by_read(v, faults.before_top_window_snapshot, context); }},
        {"beforePathSnapshot", false,
         [&](const Node& v) { return read_effects_by_read(v, faults.before_path_snapshot, context); }},
        {"boxEveryReads", false, [&](const Node& v) { return read_u32(v, faults.box_every_reads); }},
        {"chaosBox", false, [&](const Node& v) { return read_chaos_box(v, faults.chaos_box, context); }},
    };
    if (auto status = read_record(node, fields, UnknownKeys::skip, 0, "the faults"); !status) return status;
    out = std::move(faults);
    return {};
}

Status read_fixture(const Node& node, Fixture& out, ReadContext& context) {
    Fixture fixture;
    const Field fields[] = {
        {"ownIntegrity", false, [&](const Node& v) { return read_integrity(v, fixture.own_integrity); }},
        {"processes", true, [&](const Node& v) { return read_processes(v, fixture.processes, context); }},
        {"faults", false, [&](const Node& v) { return read_faults(v, fixture.faults, context); }},
        {"clipboardHistoryOn", false, [&](const Node& v) { return read_bool(v, fixture.clipboard_history_on); }},
        {"events", false, [&](const Node& v) { return read_script_events(v, fixture.events); }},
        {"clipboard", false, [&](const Node& v) { return read_clipboard(v, fixture.clipboard); }},
        {"reactions", false, [&](const Node& v) { return read_reactions(v, fixture.reactions, context); }},
        {"foregroundPid", false,
         [&](const Node& v) { return read_nullable<std::uint32_t>(v, fixture.foreground_pid, read_u32); }},
    };
    if (auto status = read_record(node, fields, UnknownKeys::skip, 2, "a fixture"); !status) return status;
    out = std::move(fixture);
    return {};
}

std::string at_position(std::string_view text, const Failure& failure) {
    const json::TextPosition position = json::position_after(text, failure.offset);
    return failure.message + " at line " + std::to_string(position.line) + " column " + std::to_string(position.column);
}

}  // namespace

std::expected<Fixture, std::string> read_fixture_text(std::string_view text) {
    json::ReadOptions options;
    options.max_depth = fixture_max_depth;
    // Every member is kept: records refuse a repeated key, maps keep the later value.
    options.duplicate_keys = json::DuplicateKeys::last_wins;
    const auto tree = json::parse_tree(text, options);
    if (!tree) return std::unexpected(tree.error().describe());

    Fixture fixture;
    ReadContext context;
    if (auto status = read_fixture(*tree, fixture, context); !status) {
        return std::unexpected(at_position(text, status.error()));
    }
    return fixture;
}

std::expected<Fixture, std::string> load_fixture(std::string_view path_utf8) {
    if (path_utf8.find('\0') != std::string_view::npos) {
        // The system would read the path only up to the NUL: another file than the one named.
        std::string shown(path_utf8.substr(0, path_utf8.find('\0')));
        return std::unexpected("fikstür okunamadı: " + shown + "\\0...: yol NUL karakteri içeremez");
    }
    // Built from UTF-8 explicitly: a narrow path would be taken in the Windows code page.
    const std::filesystem::path path(std::u8string(path_utf8.begin(), path_utf8.end()));
    auto unreadable = [&](std::string_view why) {
        return std::unexpected("fikstür okunamadı: " + std::string(path_utf8) + ": " + std::string(why));
    };
    std::error_code status_error;
    if (std::filesystem::is_directory(path, status_error)) return unreadable("bir klasör, dosya değil");
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const int error = errno;
        return unreadable(error != 0 ? std::generic_category().message(error) : "dosya açılamadı");
    }
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return unreadable("okuma hatası");
    if (!utf8::is_valid(text)) {
        return unreadable("dosya geçerli UTF-8 değil (bayt " + std::to_string(utf8::valid_prefix_length(text)) + ")");
    }
    auto fixture = read_fixture_text(text);
    if (!fixture) return std::unexpected("Sahte arka uç fikstürü okunamadı: " + fixture.error());
    return fixture;
}

}  // namespace helvo::agent::fake
