#pragma once
// Application profiles: what the agent needs to know about one target application (how to recognise its process
// and windows, which classes and texts may be shown, what the screen view treats as state or box, which buttons,
// fields and areas the drive may touch or read). A profile arrives as the JSON member "appProfile" of a request,
// is read into an AppProfile, checked once and compiled into a CompiledProfile with its patterns compiled.
//
// Records are plain values. A CompiledProfile may be copied freely (the attached target keeps one, every drive
// job takes its own): copies share the compiled expressions, which are immutable and safe to match from any
// thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records.h"
#include "common/regex.h"
#include "core/errors.h"

namespace helvo::agent {

struct ScreenProfile {
    std::vector<std::string> ignored_classes;       // top-level classes screen reads skip
    std::vector<std::string> sub_state_classes;     // tab containers whose JSON gives the sub-state key
    std::vector<std::string> interruption_classes;  // always interruption boxes
    std::vector<std::string> state_classes;         // never interruption boxes
    std::optional<uint64_t> max_nodes;              // node limit of screen reads, 200..=20000
    std::optional<uint64_t> timeout_ms;             // 1..=60000
    friend bool operator==(const ScreenProfile&, const ScreenProfile&) = default;
};

// A button or menu item the drive may press: its name (after Turkish folding) inside an ancestor of class form.
struct AllowedButton {
    std::string form;
    std::string name;
    friend bool operator==(const AllowedButton&, const AllowedButton&) = default;
};

// An input field the drive may change.
struct WritableField {
    std::string form;
    Evidence target;
    friend bool operator==(const WritableField&, const WritableField&) = default;
};

// An area whose names (and, with dates, dates) may be read: the element of class container inside one of class
// form.
struct ReadName {
    std::string form;
    std::string container;
    bool dates = false;
    friend bool operator==(const ReadName&, const ReadName&) = default;
};

// Texts are kept exactly as received; lists keep their order and duplicates.
struct AppProfile {
    std::optional<std::string> id;
    std::optional<std::string> process_pattern;
    std::optional<std::string> main_window_class;
    std::vector<std::string> login_window_classes;
    std::vector<std::string> ignored_classes;
    std::vector<std::string> known_titles;
    std::vector<std::string> title_patterns;
    std::vector<std::string> safe_classes;
    std::vector<std::string> safe_name_patterns;
    std::vector<std::string> known_words;
    std::optional<uint32_t> tree_name_max_depth;
    std::vector<std::string> patient_field_classes;
    ScreenProfile screen;
    std::vector<AllowedButton> allowed_buttons;
    std::vector<WritableField> writable_fields;
    std::vector<ReadName> read_names;
    friend bool operator==(const AppProfile&, const AppProfile&) = default;
};

// A checked profile with its patterns compiled. Every expression is anchored to the whole text.
struct CompiledProfile {
    AppProfile profile;
    std::vector<Regex> title_patterns;      // one per profile.title_patterns entry
    std::vector<Regex> safe_name_patterns;  // one per profile.safe_name_patterns entry
    std::optional<Regex> process_pattern;   // case-insensitive
};

// Reads payload["appProfile"] and compiles it. None when the payload is not an object or the member is absent or
// null (the caller decides what that means). A reading problem is BAD_REQUEST "Uygulama profili okunamadı: {}".
std::expected<std::optional<CompiledProfile>, AgentError> read_app_profile(const nlohmann::json& payload);

// Reads an AppProfile by the shared record rules; the refusal reason on failure.
std::expected<AppProfile, std::string> read_app_profile_record(const nlohmann::json& value);

// Checks the profile and compiles its patterns; the first failing check decides the BAD_REQUEST message.
std::expected<CompiledProfile, AgentError> compile_profile(AppProfile profile);
// The empty profile compiled: no patterns, no rules. Cannot fail.
CompiledProfile compile_empty_profile();

std::expected<std::vector<Regex>, AgentError> compile_title_patterns(const std::vector<std::string>& patterns);
std::expected<std::vector<Regex>, AgentError> compile_safe_name_patterns(const std::vector<std::string>& patterns);
// Anchors the pattern to the whole text, compiles it and refuses it when it matches every sample text.
std::expected<Regex, AgentError> compile_profile_pattern(std::string_view pattern, std::string_view field);
// Compiles an expression; BAD_REQUEST "Uygulama profilinde geçersiz desen ({field}): {expression}" on failure.
std::expected<Regex, AgentError> build_profile_regex(std::string_view expression, std::string_view field);

// The shared node-limit check of screen reads: outside 200..=20000 is BAD_REQUEST "{field} {min} ile {max}
// arasında olmalı.".
std::expected<void, AgentError> check_screen_max_nodes(std::optional<uint64_t> value, std::string_view field);

// Whether a compiled profile pattern accepts the whole text. A match error counts as no match.
bool profile_pattern_matches(const Regex& pattern, std::string_view text);

}  // namespace helvo::agent
