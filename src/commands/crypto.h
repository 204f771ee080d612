#pragma once
// The page's key commands, all synchronous. Each takes its arguments already read from the page's JSON (a missing
// or null userId means the device key) and answers a JSON value or the error text the page shows.
// A userId that could not be a file name is refused with "Geçersiz kimlik: {id}" before anything is touched.
// Callers should wipe the password they hold once the command has returned; the commands wipe their own copies.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/context.h"
#include "services/keys/backup.h"

namespace helvo::commands {

// The dispatcher's refusal of a key command for a user the program does not serve (user_rule.h): another
// clinician's key is never answered, exported in a backup, made, replaced or probed, and the device's own key only
// while nobody is signed in.
inline constexpr std::string_view key_not_theirs_text = "Yalnızca oturum açmış kullanıcının anahtarı kullanılabilir.";

// "Present", "AllSourcesMissing", "KeyringUnavailable" or "Corrupt".
std::expected<std::string, std::string> crypto_probe_key_state(const std::optional<std::string>& user_id);
// The user's key as Base64 (44 characters), creating it when no source holds one.
std::expected<std::string, std::string> crypto_provision_master_key(const std::optional<std::string>& user_id);
// The user's key as Base64; creates only the device key, and only on a machine that has none.
std::expected<std::string, std::string> crypto_get_master_key(const std::optional<std::string>& user_id);
// {blob, kdfParams}.
std::expected<nlohmann::ordered_json, std::string> crypto_build_key_backup(const std::optional<std::string>& user_id,
                                                                           const std::string& password);
// Null on success.
std::expected<void, std::string> crypto_restore_key_backup(const std::optional<std::string>& user_id,
                                                           const std::string& password, const std::string& blob,
                                                           const services::keys::KdfParams& kdf_params);

// --- Arms of the dispatcher --------------------------------------------------------------------------------------

CommandOutcome cmd_crypto_get_master_key(CommandContext& ctx);
CommandOutcome cmd_crypto_provision_master_key(CommandContext& ctx);
CommandOutcome cmd_crypto_build_key_backup(CommandContext& ctx);
CommandOutcome cmd_crypto_restore_key_backup(CommandContext& ctx);
CommandOutcome cmd_crypto_probe_key_state(CommandContext& ctx);

// The key backup's parameters as the page sends them, checked by the key service's reader.
std::optional<std::string> check_kdf_params(const nlohmann::json& value);

}  // namespace helvo::commands
