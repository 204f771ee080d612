#pragma once
// The page's HBYS session commands. The engine holds the sessions (one per account id); these commands ask it to
// open, authorize, close and check one.
//
// The two attach commands never fail towards the page: every outcome, a missing HBYS address or a broken engine
// link included, comes back as an AttachResult the page shows. Only the dispatcher's argument errors are failures.
// The other three hand the engine's reply through, or fail with the engine bridge's error text.
//
// A silent login carries an HBYS password. It travels only inside the request line to the engine: it is never
// logged, and every copy these commands hold is wiped when it is no longer needed.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/context.h"
#include "services/consultation/silent_login.h"
#include "services/engine/bridge.h"

namespace helvo::commands {

// The answer of both attach commands.
struct AttachResult {
    bool success = false;
    std::optional<std::string> error;
    std::optional<std::string> code;
    bool operator==(const AttachResult&) const = default;
};

// Codes this program puts in itself; every other code comes from the engine.
inline constexpr std::string_view attach_code_sidecar_not_ready = "SIDECAR_NOT_READY";
inline constexpr std::string_view attach_code_unknown = "UNKNOWN";
inline constexpr std::string_view attach_no_hbys_url_text =
    "HBYS URL ayarlanmamış. Önce ayarlardan HBYS adresini girin.";
inline constexpr std::string_view attach_empty_target_text = "Hedef adres boş olamaz.";
// An attach asked for by a user who is no longer served.
inline constexpr std::string_view attach_user_changed_text = "Oturum açan kullanıcı değişti; HBYS oturumu açılmadı.";

// {success, error, code} in that order; an absent error or code is written as null.
nlohmann::ordered_json attach_result_json(const AttachResult& result);

// The engine's answer to "session.attach" as the page sees it: a failed request gives SIDECAR_NOT_READY with the
// bridge's text; an object reply gives its `success`, `error` and `code` where each has the right kind (every other
// key dropped); any other reply a plain refusal without text or code.
AttachResult attach_result_from_reply(const services::engine::EngineReply& reply);

// Empty, or only Unicode white space.
bool is_blank_address(std::string_view url);

// Command bodies (the dispatcher's table routes to them). All five answer from the thread that completes their
// engine request, so no task-pool thread waits on the engine.
CommandOutcome cmd_auth_attach(CommandContext& ctx);
CommandOutcome cmd_auth_attach_target(CommandContext& ctx);
CommandOutcome cmd_auth_authorize(CommandContext& ctx);
CommandOutcome cmd_auth_logout(CommandContext& ctx);
CommandOutcome cmd_auth_check_session(CommandContext& ctx);

}  // namespace helvo::commands
