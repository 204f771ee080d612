#include "commands/consultation.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "commands/auth.h"
#include "commands/engine.h"
#include "services/config.h"
#include "services/consultation/consultation.h"
#include "services/consultation/fetch.h"
#include "services/consultation/night_duty.h"
#include "services/consultation/poller.h"
#include "services/http_client.h"
#include "services/engine/bridge.h"
#include "services/user_data/data_dir.h"

namespace helvo::commands {

namespace consultation = services::consultation;
namespace {

constexpr std::string_view no_hbys_url_text = "HBYS URL ayarlanmamış";
constexpr std::chrono::seconds hbys_probe_timeout{3};

// Whether the user the call was made for is still the one served (no change of user since it arrived).
std::function<bool()> still_served_since(const CommandContext& ctx) {
    return [epoch = ctx.served_epoch] { return services::user_data::still_served(epoch); };
}

std::string configured_hbys_url(CommandContext& ctx) {
    if (!ctx.state || !ctx.state->config) return {};
    return services::config_snapshot(*ctx.state->config).hbys.url;
}

}  // namespace

CommandOutcome cmd_consultation_get_all(CommandContext& ctx) {
    if (!ctx.state->consultation) return service_missing(ctx);
    return answer_json(consultation::views_json(ctx.state->consultation->list_consultations()));
}

CommandOutcome cmd_consultation_mark_read(CommandContext& ctx) {
    if (!ctx.state->consultation) return service_missing(ctx);
    const bool found = ctx.state->consultation->set_consultation_read(ctx.args.text("id"), ctx.args.boolean("read"));
    return answer_json(nlohmann::json(found));
}

CommandOutcome cmd_consultation_clear(CommandContext& ctx) {
    if (!ctx.state->consultation) return service_missing(ctx);
    ctx.state->consultation->clear_consultations();
    return answer_null();
}

CommandOutcome cmd_consultation_pending_count(CommandContext& ctx) {
    if (!ctx.state->consultation) return service_missing(ctx);
    return answer_json(nlohmann::json(ctx.state->consultation->count_pending_consultations()));
}

CommandOutcome cmd_consultation_fetch_now(CommandContext& ctx) {
    if (!ctx.state->consultation || !ctx.state->sidecar) return service_missing(ctx);
    const std::string url = configured_hbys_url(ctx);
    if (is_blank_address(url)) return fail_message(no_hbys_url_text);

    auto payload = consultation::fetch_payload(ctx.args.text("accountId"), url, ctx.args.u32("birimId"));
    // Completed from the engine's reader (or the time-out timer): no pool thread waits for the reply.
    services::engine::engine_request_async(
        *ctx.state->sidecar, consultation::consultation_fetch_type, std::move(payload),
        consultation::consultation_fetch_timeout,
        [service = ctx.state->consultation, done = answer_later(ctx),
         still_theirs = still_served_since(ctx)](services::engine::EngineReply reply) mutable {
            if (!reply) {
                done(std::unexpected(reply.error().text()));
                return;
            }
            auto fetched = consultation::read_fetch_reply(*reply);
            if (!fetched) {
                done(std::unexpected(fmt::format("parse error: {} (payload şekli: {})", fetched.error().reader_error,
                                                 fetched.error().shape)));
                return;
            }
            // The list is the user's the call was made for: once they have left it reaches nobody, and the call
            // is told so without a word of the list.
            auto pending = consultation::apply_fetched(*service, *fetched, still_theirs);
            if (!pending) {
                done(std::unexpected(std::string(consultation::fetched_after_user_left_text)));
                return;
            }
            done(nlohmann::json(*pending));
        });
    return answer_deferred();
}

CommandOutcome cmd_hbys_check_reachable(CommandContext& ctx) {
    const std::string url = configured_hbys_url(ctx);
    if (is_blank_address(url)) return fail_message(no_hbys_url_text);
    services::Request probe{.url = url, .timeout = hbys_probe_timeout, .verify_tls = false, .read_body = false};
    auto response = services::send(probe);
    if (!response && response.error().kind == services::ErrorKind::setup) return fail_message(response.error().message);
    return answer_json(nlohmann::json(response.has_value()));
}

// The three commands below run where the dispatcher receives them (synchronous), so the keep-awake request is made
// and given back on one thread, as Windows requires.
CommandOutcome cmd_consultation_start_polling(CommandContext& ctx) {
    if (!ctx.state->consultation) return service_missing(ctx);
    auto started = consultation::start_polling(*ctx.state, ctx.args.text("accountId"), ctx.args.u32("birimId"),
                                               ctx.args.opt_u64("intervalSecs"), still_served_since(ctx));
    if (!started) return fail_message(started.error());
    return answer_null();
}

CommandOutcome cmd_consultation_stop_polling(CommandContext& ctx) {
    if (!ctx.state->consultation) return service_missing(ctx);
    consultation::stop_polling(*ctx.state->consultation);
    return answer_null();
}

CommandOutcome cmd_consultation_set_night_duty(CommandContext& ctx) {
    if (!ctx.state->consultation) return service_missing(ctx);
    consultation::set_night_duty(*ctx.state->consultation, ctx.args.boolean("enabled"));
    return answer_null();
}

CommandOutcome cmd_consultation_inject_dummy(CommandContext&) {
    return fail_message("Dev tools disabled in release build");
}

}  // namespace helvo::commands
