#include "drive/postcondition.h"

#include "drive/target.h"

namespace helvo::agent {

namespace {

std::expected<bool, DriveFailure> resolves_to(StepRun& run, const Evidence& evidence, ResolutionStatus wanted) {
    auto resolution = resolve_evidence_once(run, evidence);
    if (!resolution) return std::unexpected(std::move(resolution.error()));
    return resolution->status == wanted;
}

nlohmann::json text_or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// The "changed" test: a screen without a state key before counts as changed by any key after; otherwise only a
// different state key or sub-state key does.
bool screen_changed(const ScreenView& before, const ScreenView& after) {
    const auto key_before = screen_state_key(before);
    if (!key_before) return screen_state_key(after).has_value() || screen_sub_state_key(after).has_value();
    return key_before != screen_state_key(after) || screen_sub_state_key(before) != screen_sub_state_key(after);
}

}  // namespace

std::optional<std::string> screen_state_key(const ScreenView& view) {
    if (!view.state) return std::nullopt;
    return view.state->state_key;
}

std::optional<std::string> screen_sub_state_key(const ScreenView& view) {
    if (!view.state) return std::nullopt;
    return view.sub_state_key;
}

bool state_match_holds(const StateMatch& match, const std::optional<std::string>& state_key) {
    return match.matches(state_key);
}

nlohmann::json screen_digest(const ScreenView& view) {
    nlohmann::json interruptions = nlohmann::json::array();
    for (const WindowView& box : view.interruptions) {
        interruptions.push_back({{"className", box.class_name}, {"kind", box.kind}, {"buttons", box.buttons}});
    }
    nlohmann::json digest = {{"interruptions", std::move(interruptions)}};
    if (view.state) {
        digest["stateKey"] = view.state->state_key;
        digest["subStateKey"] = text_or_null(view.sub_state_key);
        digest["window"] = view.state->window;
        digest["mdiChild"] = text_or_null(view.state->mdi_child);
    } else {
        for (const char* key : {"stateKey", "subStateKey", "window", "mdiChild"}) digest[key] = nullptr;
    }
    return digest;
}

bool expect_names_screen(const Expect& expect) {
    return expect.state_key || expect.sub_state_key || expect.present || expect.absent || expect.changed == true;
}

std::expected<bool, DriveFailure> expect_holds(StepRun& run, const Expect& expect, const ScreenView& after,
                                               const ScreenView& before) {
    if (!after.interruptions.empty()) return false;
    if (expect.state_key && !state_match_holds(*expect.state_key, screen_state_key(after))) return false;
    if (expect.sub_state_key && screen_sub_state_key(after) != expect.sub_state_key) return false;
    if (expect.changed == true && !screen_changed(before, after)) return false;
    if (expect.present) {
        auto found = resolves_to(run, *expect.present, ResolutionStatus::found);
        if (!found || !*found) return found;
    }
    if (expect.absent) {
        auto gone = resolves_to(run, *expect.absent, ResolutionStatus::not_found);
        if (!gone || !*gone) return gone;
    }
    return true;
}

}  // namespace helvo::agent
