#include "commands/user_rule.h"

#include <nlohmann/json.hpp>

#include "commands/auth.h"
#include "commands/result.h"
#include "common/path_id.h"
#include "services/cloud_store.h"
#include "services/user_data/data_dir.h"

namespace helvo::commands {

namespace {

using Named = std::optional<std::string>;

// A refusal in the form the command's callers read.
Refusal refusal(const UserRule& rule, std::string_view message) {
    switch (rule.form) {
        case RefusalForm::other_user_kind:
            return Refusal{to_json_text(nlohmann::json{{"kind", "otherUser"}, {"message", std::string(message)}})};
        case RefusalForm::attach_result: {
            nlohmann::ordered_json result;
            result["success"] = false;
            result["error"] = std::string(message);
            result["code"] = std::string(attach_code_unknown);
            return Refusal{to_json_text(result), true};
        }
        case RefusalForm::text:
        case RefusalForm::token_store: break;
    }
    return Refusal{json_string_text(message)};
}

Refusal refuse_another(const UserRule& rule) {
    return refusal(rule, rule.other_user_text.empty() ? another_user_text : rule.other_user_text);
}

Refusal refuse_nobody(const UserRule& rule) {
    return refusal(rule, rule.nobody_text.empty() ? nobody_served_text : rule.nobody_text);
}

// An id that cannot be anybody's folder name is nobody's to act for: refused with the check's own text.
std::optional<Refusal> refuse_unusable(const UserRule& rule, const Named& named) {
    if (!named) return std::nullopt;
    auto usable = check_user_id(*named, services::user_data::stored_user_ids());
    if (usable) return std::nullopt;
    switch (rule.form) {
        case RefusalForm::token_store:
            return Refusal{to_json_text(nlohmann::json{{"kind", "refusedId"}, {"message", usable.error()}})};
        case RefusalForm::other_user_kind: return Refusal{json_string_text(usable.error())};
        case RefusalForm::text:
        case RefusalForm::attach_result: break;
    }
    return refusal(rule, usable.error());
}

// The user a master-key message names: its payload's `userId`; none when the payload names nobody. A member that
// is not a text names nobody we could serve: it is answered as another user's.
std::optional<Named> master_key_owner(const Args& args) {
    const std::optional<nlohmann::json> payload = args.opt_value("payload");
    if (!payload || !payload->is_object()) return Named();
    auto user = payload->find("userId");
    if (user == payload->end() || user->is_null()) return Named();
    if (!user->is_string()) return std::nullopt;
    return Named(user->get<std::string>());
}

std::optional<Refusal> served_or_nobody(const UserRule& rule, const Named& named, const Named& served) {
    if (auto unusable = refuse_unusable(rule, named)) return unusable;
    if (named != served) return refuse_another(rule);
    return std::nullopt;
}

}  // namespace

std::optional<Refusal> refuse_for_user(const UserRule& rule, const Args& args, const Named& served) {
    switch (rule.whose) {
        case Whose::device: return std::nullopt;
        case Whose::served: {
            if (!served) return refuse_nobody(rule);
            if (rule.key.empty()) return std::nullopt;
            const Named named = args.opt_text(rule.key);
            if (auto unusable = refuse_unusable(rule, named)) return unusable;
            if (named && *named != *served) return refuse_another(rule);
            return std::nullopt;
        }
        case Whose::served_or_nobody: return served_or_nobody(rule, args.opt_text(rule.key), served);
        case Whose::served_or_remembered: {
            const Named named = args.opt_text(rule.key);
            if (auto unusable = refuse_unusable(rule, named)) return unusable;
            // Only the file: the page asks for the remembered user (which moves an older version's entry into the
            // file) before it acts for them.
            const Named allowed = served ? served : services::remembered_user();
            if (!allowed || named != allowed) return refuse_another(rule);
            return std::nullopt;
        }
        case Whose::remembered_is_served: {
            if (!served) return std::nullopt;
            const Named remembered = services::remembered_user();
            if (remembered && remembered != served) return refuse_another(rule);
            return std::nullopt;
        }
        case Whose::engine_message: {
            if (args.text("msgType") != master_key_message) return std::nullopt;
            const std::optional<Named> owner = master_key_owner(args);
            if (!owner) return refuse_another(rule);
            return served_or_nobody(rule, *owner, served);
        }
    }
    return refuse_nobody(rule);
}

}  // namespace helvo::commands
