#include "commands/crypto.h"

#include "commands/password_arg.h"

#include "common/base64.h"
#include "common/path_id.h"
#include "services/keys/master_key.h"
#include "services/user_data/data_dir.h"

namespace helvo::commands {

namespace keys = services::keys;
namespace {

using keys::CryptoError;
using keys::CryptoErrorKind;
using keys::KeyState;
using keys::UserId;

std::expected<UserId, std::string> checked_user(const std::optional<std::string>& user_id) {
    if (!user_id) return UserId{};
    if (auto ok = check_user_id(*user_id, services::user_data::stored_user_ids()); !ok)
        return std::unexpected(ok.error());
    return UserId{*user_id};
}

}  // namespace

std::expected<std::string, std::string> crypto_probe_key_state(const std::optional<std::string>& user_id) {
    auto user = checked_user(user_id);
    if (!user) return std::unexpected(user.error());
    return std::string(keys::key_state_name(keys::probe_key_state(*user)));
}

std::expected<std::string, std::string> crypto_provision_master_key(const std::optional<std::string>& user_id) {
    auto user = checked_user(user_id);
    if (!user) return std::unexpected(user.error());
    switch (keys::probe_key_state(*user)) {
        case KeyState::AllSourcesMissing: {
            const auto paths = keys::key_file_paths(*user);
            auto key = keys::generate_master_key(*keys::keyring_handle(), keys::keyring_account(*user), paths.primary,
                                                 paths.backup, keys::CanaryWrite::replace);
            if (!key) return std::unexpected(key.error().display());
            return base64_encode(key->view());
        }
        case KeyState::KeyringUnavailable:
            return std::unexpected(
                CryptoError::keyring_unavailable("provision: keychain erişilemiyor — üretim ertelendi").display());
        case KeyState::Corrupt:
            return std::unexpected(
                CryptoError::keyring_corrupt("provision: keychain entry bozuk — manuel onarım gerekli, üretilmedi")
                    .display());
        case KeyState::Present: break;
    }
    auto key = keys::load_master_key(*user);
    if (!key) return std::unexpected(key.error().display());
    // A missing key-check file is accepted as it is; only a present one that does not match refuses the key.
    if (auto checked = keys::verify_canary(*user); !checked) return std::unexpected(checked.error().display());
    return base64_encode(key->view());
}

std::expected<std::string, std::string> crypto_get_master_key(const std::optional<std::string>& user_id) {
    auto user = checked_user(user_id);
    if (!user) return std::unexpected(user.error());
    auto key = keys::load_master_key(*user);
    if (!key) return std::unexpected(key.error().display());
    return base64_encode(key->view());
}

std::expected<nlohmann::ordered_json, std::string> crypto_build_key_backup(const std::optional<std::string>& user_id,
                                                                           const std::string& password) {
    auto user = checked_user(user_id);
    if (!user) return std::unexpected(user.error());
    auto backup = keys::build_key_backup(*user, password);
    if (!backup) return std::unexpected(backup.error().display());
    return std::move(*backup);
}

std::expected<void, std::string> crypto_restore_key_backup(const std::optional<std::string>& user_id,
                                                           const std::string& password, const std::string& blob,
                                                           const keys::KdfParams& kdf_params) {
    // The blob's Base64 is checked first, before the id: that is the order the page's messages expect.
    if (auto decoded = base64_decode(blob); !decoded)
        return std::unexpected("blob base64 decode fail: " + decoded.error());
    auto user = checked_user(user_id);
    if (!user) return std::unexpected(user.error());
    return keys::restore_key_backup(*user, password, blob, kdf_params);
}

// --- Arms of the dispatcher --------------------------------------------------------------------------------------

namespace {

template <class T>
CommandOutcome answer_text(const std::expected<T, std::string>& result) {
    if (!result) return fail_message(result.error());
    return answer_json(nlohmann::json(*result));
}

}  // namespace

CommandOutcome cmd_crypto_get_master_key(CommandContext& ctx) {
    return answer_text(crypto_get_master_key(ctx.args.opt_text("userId")));
}

CommandOutcome cmd_crypto_provision_master_key(CommandContext& ctx) {
    return answer_text(crypto_provision_master_key(ctx.args.opt_text("userId")));
}

CommandOutcome cmd_crypto_build_key_backup(CommandContext& ctx) {
    PasswordArg password(ctx.args);
    auto backup = crypto_build_key_backup(ctx.args.opt_text("userId"), password.text());
    if (!backup) return fail_message(backup.error());
    return answer_json(*backup);
}

CommandOutcome cmd_crypto_restore_key_backup(CommandContext& ctx) {
    auto params = keys::kdf_params_from_json(ctx.args.value("kdfParams"));
    if (!params) return fail_message(params.error());
    PasswordArg password(ctx.args);
    auto restored =
        crypto_restore_key_backup(ctx.args.opt_text("userId"), password.text(), ctx.args.text("blob"), *params);
    if (!restored) return fail_message(restored.error());
    return answer_null();
}

CommandOutcome cmd_crypto_probe_key_state(CommandContext& ctx) {
    return answer_text(crypto_probe_key_state(ctx.args.opt_text("userId")));
}

std::optional<std::string> check_kdf_params(const nlohmann::json& value) {
    auto params = keys::kdf_params_from_json(value);
    if (params) return std::nullopt;
    return params.error();
}

}  // namespace helvo::commands
