#include "drive/go_home.h"

#include <algorithm>
#include <array>

#include "drive/boxes.h"
#include "drive/step_phases.h"
#include "drive/fast.h"
#include "drive/fast_step.h"
#include "drive/postcondition.h"
#include "drive/screen_read.h"
#include "drive/step.h"
#include "drive/where.h"
#include "core/target_checks.h"

namespace helvo::agent {

namespace {

// A step failing with one of these ends the walk: the drive cannot go on.
constexpr std::array<DriveCode, 7> walk_enders = {
    DriveCode::TARGET_GONE,      DriveCode::SESSION_LOST,     DriveCode::STOPPED,           DriveCode::USER_INPUT,
    DriveCode::HOME_UNREACHABLE, DriveCode::FORBIDDEN_TARGET, DriveCode::TARGET_NOT_ALLOWED};
// These are reported as they are; every other failure is wrapped as HOME_UNREACHABLE.
constexpr std::array<DriveCode, 6> reported_unchanged = {DriveCode::TARGET_GONE,      DriveCode::SESSION_LOST,
                                                         DriveCode::STOPPED,          DriveCode::USER_INPUT,
                                                         DriveCode::FORBIDDEN_TARGET, DriveCode::TARGET_NOT_ALLOWED};

template <std::size_t N>
bool is_one_of_codes(const std::array<DriveCode, N>& codes, DriveCode code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool layout_fits(const AtState& at, const WhereState& where) {
    return (!at.window || where.window == at.window) && (!at.mdi_child || where.mdi_child == at.mdi_child);
}

// Whether the path step fits what the target shows now.
std::expected<bool, DriveFailure> step_fits(StepRun& run, const GoHomeRequest& request, const StepRequest& step) {
    const auto& rules = request.policy.interruptions;
    if (step.effective_mode() == DriveMode::fast) {
        auto where = read_screen_settled_fast(run, rules);
        if (!where) return std::unexpected(std::move(where.error()));
        return !step.at || layout_fits(*step.at, *where);
    }
    auto screen = read_screen_settled(run, rules);
    if (!screen) return std::unexpected(std::move(screen.error()));
    return check_precondition(step.state, *screen).has_value();
}

}  // namespace

DriveFailure go_home_final_failure(DriveFailure failure) {
    if (is_one_of_codes(reported_unchanged, failure.code)) return failure;
    return DriveFailure{DriveCode::HOME_UNREACHABLE,
                        {{"cause", drive_code_str(failure.code)}, {"detail", value_to_value(failure.detail)}}};
}

namespace {

StepOutcome walk_home(StepRun& run, const GoHomeRequest& request) {
    if (drive_interrupted(run.env)) return drive_failure(DriveCode::STOPPED);
    const bool uses_home_at = request.home_at.has_value();

    auto located = locate_home(run, request, std::nullopt);
    if (!located) return std::unexpected(std::move(located.error()));
    if (located->at_home) return go_home_success_data(0, located->value, uses_home_at);
    DriveFailure remembered{DriveCode::UNEXPECTED_STATE, located->detail};
    uint64_t steps_run = 0;

    for (std::size_t position = 0; position < request.path.size(); ++position) {
        const StepRequest& path_step = request.path[position];
        auto fits = step_fits(run, request, path_step);
        if (!fits) return std::unexpected(std::move(fits.error()));
        if (!*fits) continue;

        StepRequest step = path_step;
        if (!step.step_index) step.step_index = static_cast<uint32_t>(position);
        ++steps_run;
        std::optional<ScreenView> screen_after;
        const StepOutcome outcome = run_step(run, step, &screen_after);
        if (!outcome) {
            if (is_one_of_codes(walk_enders, outcome.error().code)) return std::unexpected(outcome.error());
            remembered = outcome.error();
            continue;
        }
        // With homeState the screen the step read after its action is the screen to judge; a layout is read anew.
        auto after = locate_home(run, request, uses_home_at ? std::nullopt : screen_after);
        if (!after) return std::unexpected(std::move(after.error()));
        if (after->at_home) return go_home_success_data(steps_run, after->value, uses_home_at);
    }

    auto last = locate_home(run, request, std::nullopt);
    if (!last) return std::unexpected(std::move(last.error()));
    if (last->at_home) return go_home_success_data(steps_run, last->value, uses_home_at);
    return std::unexpected(std::move(remembered));
}

}  // namespace

std::expected<HomeLocation, DriveFailure> locate_home(StepRun& run, const GoHomeRequest& request,
                                                      const std::optional<ScreenView>& screen) {
    const auto& rules = request.policy.interruptions;
    if (request.home_at) {
        auto where = read_screen_settled_fast(run, rules);
        if (!where) return std::unexpected(std::move(where.error()));
        const nlohmann::json value = where_state_json_or_null(*where);
        return HomeLocation{layout_fits(*request.home_at, *where), value, {{"where", value}}};
    }
    std::optional<ScreenView> read;
    if (!screen) {
        auto fresh = read_screen_settled(run, rules);
        if (!fresh) return std::unexpected(std::move(fresh.error()));
        read = std::move(*fresh);
    }
    const ScreenView& view = screen ? *screen : *read;
    const std::optional<std::string> key = screen_state_key(view);
    const bool at_home =
        view.interruptions.empty() && key && request.home_state && state_match_holds(*request.home_state, key);
    return HomeLocation{
        at_home, key ? nlohmann::json(*key) : nlohmann::json(nullptr), {{"screen", screen_digest(view)}}};
}

nlohmann::json go_home_success_data(uint64_t steps_run, const nlohmann::json& located, bool uses_home_at) {
    return {{"stepsRun", steps_run}, {uses_home_at ? "where" : "stateAfter", located}};
}

nlohmann::json go_home_report(StepRun& run, SteadyClock::time_point start, const GoHomeRequest& request) {
    StepOutcome outcome = walk_home(run, request);
    if (!outcome) outcome = std::unexpected(go_home_final_failure(std::move(outcome.error())));
    return step_report(outcome, run, start);
}

std::expected<nlohmann::json, AgentError> run_go_home(Backend& backend, DriveEnv env, const GoHomeRequest& request) {
    if (!backend.process_alive(env.pid)) return std::unexpected(target_gone_error());
    const SteadyClock::time_point start = SteadyClock::now();
    StepRun run = new_step_run(backend, std::move(env));
    return go_home_report(run, start, request);
}

}  // namespace helvo::agent
