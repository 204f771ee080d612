#pragma once
// Whose each command acts for. Every row of the command table carries a UserRule; the dispatcher checks a call
// against it once the call's arguments are read and before the command's body runs. A refused call is answered in
// Turkish and its body never runs: nothing is read or written for it.
//
// The user a call is for is the user the program served when the call arrived (CommandContext::served). A command
// acts either for nobody (the program and the device: configuration, log, updates, installed automations, the
// output folders, the engine itself) or for the served user (their data folder, key, saved session and profile,
// HBYS logins, runs, resume points, consultations and alarms). An argument that names a user must name that user.
// Before the program serves anybody, the sign-in flow restores and keeps the session of the user remembered for the
// next start: the commands it needs then may name that user while nobody is served, and no other.
// A named id that cannot be a user's, or that only looks like a stored user's (check_user_id against
// user_data::stored_user_ids), is refused with the check's own text.
//
// Threading: pure but for reading the remembered user's file and listing the stored users; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "commands/args.h"

namespace helvo::commands {

enum class Whose {
    // Nobody's: never refused.
    device,
    // The served user's: refused while nobody is served; an argument `key` (optional or not), when given, must
    // name the served user.
    served,
    // `key` (optional) absent means nobody's own (the device's key), which only a call made while nobody is served
    // may ask for; present, it must name the served user.
    served_or_nobody,
    // `key` names the served user, or while nobody is served, the user remembered for the next start.
    served_or_remembered,
    // Forgets the remembered user: only while that user is the served one (or nobody is served, or nobody is
    // remembered), so that one clinician's sign-out never forgets another's remembered sign-in.
    remembered_is_served,
    // A message passed on to the engine (sidecar_request): the master key's message names its user in
    // `payload.userId`, held to the rule of served_or_nobody; the other messages the page may send name nobody.
    engine_message,
};

// How a refusal is answered besides its text.
enum class RefusalForm {
    text,             // a JSON string
    other_user_kind,  // a refusal as {kind: "otherUser", message} (the notes' refusal the page looks for); an id
                      // that cannot be a user's as a text
    token_store,      // an id that cannot be a user's as the token store's {kind: "refusedId", message}
    attach_result,    // answered, not failed, as an AttachResult {success: false, error, code: "UNKNOWN"}: the
                      // attach commands never fail
};

struct UserRule {
    Whose whose = Whose::served;
    std::string_view key = {};
    // The refusal of a call that names another user; the general text when empty.
    std::string_view other_user_text = {};
    // The refusal of a call while nobody is served; the general text when empty.
    std::string_view nobody_text = {};
    RefusalForm form = RefusalForm::text;
};

inline constexpr std::string_view nobody_served_text = "Bu işlem için önce Helvo'ya giriş yapın.";
inline constexpr std::string_view another_user_text = "Bu işlem yalnızca oturum açmış kullanıcı adına yapılabilir.";

// The message to the engine that hands it a user's master key.
inline constexpr std::string_view master_key_message = "crypto.set_master_key";

// How a refused call is answered: the JSON text, and whether it goes as the answer (an AttachResult) rather than
// as a failure.
struct Refusal {
    std::string json;
    bool answers = false;
};

// Nothing when the call may go on; otherwise its refusal.
std::optional<Refusal> refuse_for_user(const UserRule& rule, const Args& args,
                                       const std::optional<std::string>& served);

}  // namespace helvo::commands
