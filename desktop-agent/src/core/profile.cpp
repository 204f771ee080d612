#include "core/profile.h"

#include <array>

#include <fmt/format.h>

#include "common/unicode.h"
#include "core/evidence.h"
#include "core/record_reader.h"

namespace helvo::agent {

namespace {

using reader::Field;
using reader::Refusal;
using Json = nlohmann::json;

constexpr uint64_t kScreenMaxNodesMin = 200;
constexpr uint64_t kScreenMaxNodesMax = 20000;
constexpr uint64_t kScreenTimeoutMaxMs = 60000;
constexpr size_t kMaxReadNames = 32;

// Texts unlike each other in length, alphabet and character classes. A pattern that accepts all three would
// accept any text, which defeats the purpose of a title or safe-name rule.
constexpr std::array<std::string_view, 3> kOverBroadSamples = {
    "a",
    "Ayşe Demir 10000000146",  // a name and a number that passes the identity-number checksum
    "ÇĞİÖŞÜ-ab_1 !?#\u00A0.",
};

Refusal read_screen(const Json& value, ScreenProfile& s) {
    const std::array fields = {
        Field{"ignoredClasses", false, [&](const Json& v) { return reader::read_text_list(v, s.ignored_classes); }},
        Field{"subStateClasses", false, [&](const Json& v) { return reader::read_text_list(v, s.sub_state_classes); }},
        Field{"interruptionClasses", false,
              [&](const Json& v) { return reader::read_text_list(v, s.interruption_classes); }},
        Field{"stateClasses", false, [&](const Json& v) { return reader::read_text_list(v, s.state_classes); }},
        Field{"maxNodes", false, [&](const Json& v) { return reader::read_opt_u64(v, s.max_nodes); }},
        Field{"timeoutMs", false, [&](const Json& v) { return reader::read_opt_u64(v, s.timeout_ms); }},
    };
    return reader::read_record(value, "struct ScreenProfile", fields);
}

Refusal read_allowed_button(const Json& value, AllowedButton& b) {
    const std::array fields = {
        Field{"form", true, [&](const Json& v) { return reader::read_text(v, b.form); }},
        Field{"name", true, [&](const Json& v) { return reader::read_text(v, b.name); }},
    };
    return reader::read_record(value, "struct AllowedButton", fields);
}

Refusal read_writable_field(const Json& value, WritableField& w) {
    const std::array fields = {
        Field{"form", true, [&](const Json& v) { return reader::read_text(v, w.form); }},
        Field{"target", true,
              [&](const Json& v) -> Refusal {
                  auto evidence = read_evidence(v);
                  if (!evidence) return evidence.error();
                  w.target = std::move(*evidence);
                  return std::nullopt;
              }},
    };
    return reader::read_record(value, "struct WritableField", fields);
}

Refusal read_read_name(const Json& value, ReadName& r) {
    const std::array fields = {
        Field{"form", true, [&](const Json& v) { return reader::read_text(v, r.form); }},
        Field{"container", true, [&](const Json& v) { return reader::read_text(v, r.container); }},
        Field{"dates", false, [&](const Json& v) { return reader::read_flag(v, r.dates); }},
    };
    return reader::read_record(value, "struct ReadName", fields);
}

std::string anchored(std::string_view pattern, bool caseless) {
    return fmt::format("{}^(?:{})$", caseless ? "(?i)" : "", pattern);
}

// Compiles a profile pattern inside its anchors. The pattern must compile on its own first: an unbalanced
// pattern such as "a)|(b" would otherwise close the group early and leave an alternative outside the anchors,
// matching inside a text instead of the whole of it. Either failure names the anchored text.
std::expected<Regex, AgentError> compile_anchored(std::string_view pattern, std::string_view field, bool caseless) {
    const std::string expression = anchored(pattern, caseless);
    if (!Regex::compile(pattern))
        return std::unexpected(
            bad_request(fmt::format("Uygulama profilinde geçersiz desen ({}): {}", field, expression)));
    return build_profile_regex(expression, field);
}

std::expected<std::vector<Regex>, AgentError> compile_pattern_list(const std::vector<std::string>& patterns,
                                                                   std::string_view field) {
    std::vector<Regex> compiled;
    compiled.reserve(patterns.size());
    for (const auto& p : patterns) {
        auto one = compile_profile_pattern(p, field);
        if (!one) return std::unexpected(std::move(one.error()));
        compiled.push_back(std::move(*one));
    }
    return compiled;
}

}  // namespace

std::expected<AppProfile, std::string> read_app_profile_record(const Json& value) {
    AppProfile p;
    const std::array fields = {
        Field{"id", false, [&](const Json& v) { return reader::read_opt_text(v, p.id); }},
        Field{"processPattern", false, [&](const Json& v) { return reader::read_opt_text(v, p.process_pattern); }},
        Field{"mainWindowClass", false, [&](const Json& v) { return reader::read_opt_text(v, p.main_window_class); }},
        Field{"loginWindowClasses", false,
              [&](const Json& v) { return reader::read_text_list(v, p.login_window_classes); }},
        Field{"ignoredClasses", false, [&](const Json& v) { return reader::read_text_list(v, p.ignored_classes); }},
        Field{"knownTitles", false, [&](const Json& v) { return reader::read_text_list(v, p.known_titles); }},
        Field{"titlePatterns", false, [&](const Json& v) { return reader::read_text_list(v, p.title_patterns); }},
        Field{"safeClasses", false, [&](const Json& v) { return reader::read_text_list(v, p.safe_classes); }},
        Field{"safeNamePatterns", false,
              [&](const Json& v) { return reader::read_text_list(v, p.safe_name_patterns); }},
        Field{"knownWords", false, [&](const Json& v) { return reader::read_text_list(v, p.known_words); }},
        Field{"treeNameMaxDepth", false, [&](const Json& v) { return reader::read_opt_u32(v, p.tree_name_max_depth); }},
        Field{"patientFieldClasses", false,
              [&](const Json& v) { return reader::read_text_list(v, p.patient_field_classes); }},
        Field{"screen", false, [&](const Json& v) { return read_screen(v, p.screen); }},
        Field{"allowedButtons", false,
              [&](const Json& v) { return reader::read_list(v, p.allowed_buttons, read_allowed_button); }},
        Field{"writableFields", false,
              [&](const Json& v) { return reader::read_list(v, p.writable_fields, read_writable_field); }},
        Field{"readNames", false, [&](const Json& v) { return reader::read_list(v, p.read_names, read_read_name); }},
    };
    if (auto refused = reader::read_record(value, "struct AppProfile", fields)) return std::unexpected(*refused);
    return p;
}

std::expected<std::optional<CompiledProfile>, AgentError> read_app_profile(const Json& payload) {
    if (!payload.is_object()) return std::optional<CompiledProfile>{};
    auto member = payload.find("appProfile");
    if (member == payload.end() || member->is_null()) return std::optional<CompiledProfile>{};
    auto profile = read_app_profile_record(*member);
    if (!profile) return std::unexpected(bad_request(fmt::format("Uygulama profili okunamadı: {}", profile.error())));
    auto compiled = compile_profile(std::move(*profile));
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    return std::optional<CompiledProfile>(std::move(*compiled));
}

std::expected<void, AgentError> check_screen_max_nodes(std::optional<uint64_t> value, std::string_view field) {
    if (value && (*value < kScreenMaxNodesMin || *value > kScreenMaxNodesMax))
        return std::unexpected(
            bad_request(fmt::format("{} {} ile {} arasında olmalı.", field, kScreenMaxNodesMin, kScreenMaxNodesMax)));
    return {};
}

std::expected<CompiledProfile, AgentError> compile_profile(AppProfile profile) {
    if (auto ok = check_screen_max_nodes(profile.screen.max_nodes, "screen.maxNodes"); !ok)
        return std::unexpected(std::move(ok.error()));

    if (auto t = profile.screen.timeout_ms; t && (*t < 1 || *t > kScreenTimeoutMaxMs))
        return std::unexpected(bad_request(
            fmt::format("Uygulama profilinde screen.timeoutMs 1 ile {} arasında olmalı.", kScreenTimeoutMaxMs)));

    for (const auto& button : profile.allowed_buttons) {
        std::string_view name = unicode::trim_white_space(button.name);
        if (unicode::is_blank(button.form) || name.empty() || name == "~")
            return std::unexpected(
                bad_request("Uygulama profilinde allowedButtons öğesi form ve okunabilir bir buton adı taşımalı."));
    }

    bool read_names_ok = profile.read_names.size() <= kMaxReadNames;
    for (const auto& entry : profile.read_names)
        read_names_ok = read_names_ok && !unicode::is_blank(entry.form) && !unicode::is_blank(entry.container);
    if (!read_names_ok)
        return std::unexpected(bad_request(
            fmt::format("Uygulama profilinde readNames en çok {} öğe olabilir, her biri form ve container taşımalı.",
                        kMaxReadNames)));

    for (const auto& field : profile.writable_fields) {
        if (field.target.ref)
            return std::unexpected(bad_request(
                "Uygulama profilinde writableFields kanıtı ref taşıyamaz (referans kısa ömürlü, profil kalıcı)."));
        if (unicode::is_blank(field.form) || field.target.class_name.empty() || field.target.control_type.empty())
            return std::unexpected(bad_request(
                "Uygulama profilinde writableFields öğesi form ve sınıf + tür taşıyan bir kanıt içermeli."));
    }

    CompiledProfile compiled;
    if (profile.process_pattern) {
        auto process = compile_anchored(*profile.process_pattern, "processPattern", true);
        if (!process) return std::unexpected(std::move(process.error()));
        compiled.process_pattern = std::move(*process);
    }
    auto titles = compile_title_patterns(profile.title_patterns);
    if (!titles) return std::unexpected(std::move(titles.error()));
    auto safe_names = compile_safe_name_patterns(profile.safe_name_patterns);
    if (!safe_names) return std::unexpected(std::move(safe_names.error()));

    compiled.title_patterns = std::move(*titles);
    compiled.safe_name_patterns = std::move(*safe_names);
    compiled.profile = std::move(profile);
    return compiled;
}

CompiledProfile compile_empty_profile() { return CompiledProfile{}; }

std::expected<std::vector<Regex>, AgentError> compile_title_patterns(const std::vector<std::string>& patterns) {
    return compile_pattern_list(patterns, "titlePatterns");
}

std::expected<std::vector<Regex>, AgentError> compile_safe_name_patterns(const std::vector<std::string>& patterns) {
    return compile_pattern_list(patterns, "safeNamePatterns");
}

std::expected<Regex, AgentError> compile_profile_pattern(std::string_view pattern, std::string_view field) {
    auto compiled = compile_anchored(pattern, field, false);
    if (!compiled) return compiled;
    for (std::string_view sample : kOverBroadSamples)
        if (!profile_pattern_matches(*compiled, sample)) return compiled;
    return std::unexpected(bad_request(fmt::format(
        "Uygulama profilinde her metne uyan desen ({}): {}. Desen içeriğin tamamını tarif etmeli.", field, pattern)));
}

std::expected<Regex, AgentError> build_profile_regex(std::string_view expression, std::string_view field) {
    auto compiled = Regex::compile(expression);
    if (!compiled)
        return std::unexpected(
            bad_request(fmt::format("Uygulama profilinde geçersiz desen ({}): {}", field, expression)));
    return std::move(*compiled);
}

bool profile_pattern_matches(const Regex& pattern, std::string_view text) {
    auto matched = pattern.is_match(text);
    return matched && *matched;
}

}  // namespace helvo::agent
