#pragma once
// The page's automation commands: list, run, cancel, status and the answer to a running automation's question.
// Each is one request to the engine; the engine's reply goes to the page unchanged (null when it has none), a
// failed request as the engine bridge's error text. A run is its user's (services/engine/run_owners.h): the user
// the program served when the command arrived (the dispatcher fixes it before the task waits its turn). Only that
// user is shown its questions and its status, only that user's "Durdur" stops it, and the user's signing out stops
// it.
//
// automation_run does more than send: it makes the run's id, waits for the run's turn (the engine runs one at a
// time) and gives up when its user cancels it or is no longer served, registers the run with the run-report
// tracker before the engine sees it, records whose run writes the automation's checkpoints
// (services/packages/checkpoint_owners.h), sends the run's user as its storage user, keeps the consultation poller
// away while the run is being started, and holds the engine's restart lock until the engine has answered, so that a
// run is never sent to an engine being replaced and a restart never ends an engine with a run request outstanding.
// A run cancelled before its turn answers {runId, status: "cancelled"}; one whose user left fails with
// user_changed_before_start_text, and the dispatcher refuses one whose page names another storage user with the same
// text. Before the run is sent the other clinicians' checkpoints of the automation are set aside and the user's own
// put back (checkpoint_owners.h); should that fail, the run is not sent (checkpoints_not_ready_text and the
// system's text), and going on (card_resume_key) from checkpoints that are not all the user's own fails with
// checkpoint_not_theirs_text.
// An answer to a question the served user was not shown fails with question_not_theirs_text.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/context.h"
#include "services/engine/bridge.h"

namespace helvo::commands {

inline constexpr std::string_view user_changed_before_start_text =
    "Oturum açan kullanıcı değişti; otomasyon başlatılmadı.";
inline constexpr std::string_view checkpoint_not_theirs_text =
    "Yarım kalan koşu kaydı başka bir kullanıcıya ait; kaldığı yerden devam edilemez.";
inline constexpr std::string_view checkpoints_not_ready_text =
    "Yarım kalan koşu kayıtları düzenlenemedi; otomasyon başlatılmadı: ";
inline constexpr std::string_view question_not_theirs_text =
    "Bu soru oturum açmış kullanıcının koşusuna ait değil; yanıt gönderilmedi.";
// The setting the page's card adds to go on from the automation's checkpoint.
inline constexpr std::string_view card_resume_key = "__helvoCardResume";

// The "automation.run" payload: all six keys always present, absent optional values as null.
nlohmann::json automation_run_payload(const std::string& account_id, const std::string& automation_id,
                                      std::optional<nlohmann::json> config, const std::string& run_id,
                                      const std::optional<std::string>& source,
                                      const std::optional<std::string>& storage_user_id);

// What becomes of the run registered under the command's own id once the engine has answered.
struct RunFollowUp {
    enum class Kind {
        keep,    // the run stays registered (a success naming the same id or none; or the engine's output ended,
                 // which the tracker closes as a failed run)
        forget,  // the request failed: the run never started
        rekey,   // the engine runs it under another id: registered again under `engine_run_id` (when still open)
    };
    Kind kind = Kind::keep;
    std::string engine_run_id;
    bool operator==(const RunFollowUp&) const = default;
};

RunFollowUp run_follow_up(const std::string& run_id, const services::engine::EngineReply& reply);

// Command bodies (the dispatcher's table routes to them). They answer from the thread that completes their engine
// request; automation_run first waits for the restart lock on its own task.
CommandOutcome cmd_automation_list(CommandContext& ctx);
CommandOutcome cmd_automation_run(CommandContext& ctx);
// automation_cancel {runId?}: the served user's runs only (that one when named): a waiting run does not start, one
// in the engine is cancelled there; {cancelled} without a request when nothing of theirs is in the engine.
CommandOutcome cmd_automation_cancel(CommandContext& ctx);
// automation_status: the engine's answer, with `current` null unless that run is the served user's.
CommandOutcome cmd_automation_status(CommandContext& ctx);
CommandOutcome cmd_automation_prompt_response(CommandContext& ctx);
// Stops the served user's running automations as their signing out does (the page asks before it lets the user
// go): answers {runIds} of the runs told to stop; their ends arrive as lifecycle events.
CommandOutcome cmd_automation_stop_user_runs(CommandContext& ctx);

}  // namespace helvo::commands
