#include "services/keys/backup.h"

#include <argon2.h>

#include <array>
#include <limits>

#include <fmt/format.h>

#include "common/base64.h"

namespace helvo::services::keys {
namespace {

constexpr std::array<std::string_view, 7> kdf_keys = {"algo",       "version",     "salt",  "memKiB",
                                                      "iterations", "parallelism", "keyLen"};

std::string_view json_type_name(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "boolean";
        case nlohmann::json::value_t::string: return "string";
        case nlohmann::json::value_t::array: return "sequence";
        case nlohmann::json::value_t::object: return "map";
        case nlohmann::json::value_t::number_float: return "floating point";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "integer";
        default: return "value";
    }
}

std::string describe_value(const nlohmann::json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) return fmt::format("integer `{}`", v.dump());
    if (v.is_number_float()) return fmt::format("floating point `{}`", v.dump());
    if (v.is_string()) return fmt::format("string {}", v.dump());
    if (v.is_boolean()) return fmt::format("boolean `{}`", v.dump());
    return std::string(json_type_name(v));
}

std::expected<std::string, std::string> read_text(const nlohmann::json& v) {
    if (!v.is_string()) return std::unexpected(fmt::format("invalid type: {}, expected a string", describe_value(v)));
    return v.get<std::string>();
}

std::expected<std::uint32_t, std::string> read_u32(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n);
        return std::unexpected(fmt::format("invalid value: integer `{}`, expected u32", n));
    }
    if (v.is_number_integer())
        return std::unexpected(fmt::format("invalid value: integer `{}`, expected u32", v.dump()));
    return std::unexpected(fmt::format("invalid type: {}, expected u32", describe_value(v)));
}

CryptoError params_error(std::string_view description) {
    return CryptoError::invalid_data(fmt::format("argon2 params: {}", description));
}

// The bounds Argon2 itself sets, then the limits of what a backup may ask of this machine.
CryptoResult<void> check_bounds(const KdfParams& p) {
    if (p.mem_kib < ARGON2_MIN_MEMORY || static_cast<std::uint64_t>(p.mem_kib) < 8ull * p.parallelism) {
        return std::unexpected(params_error(argon2_error_message(ARGON2_MEMORY_TOO_LITTLE)));
    }
    if (p.iterations < ARGON2_MIN_TIME)
        return std::unexpected(params_error(argon2_error_message(ARGON2_TIME_TOO_SMALL)));
    if (p.parallelism < ARGON2_MIN_LANES) {
        return std::unexpected(params_error(argon2_error_message(ARGON2_LANES_TOO_FEW)));
    }
    if (p.parallelism > ARGON2_MAX_LANES) {
        return std::unexpected(params_error(argon2_error_message(ARGON2_LANES_TOO_MANY)));
    }
    if (p.mem_kib > max_mem_kib) {
        return std::unexpected(
            params_error(fmt::format("memory cost {} KiB is above the limit of {} KiB", p.mem_kib, max_mem_kib)));
    }
    if (p.iterations > max_iterations) {
        return std::unexpected(
            params_error(fmt::format("time cost {} is above the limit of {}", p.iterations, max_iterations)));
    }
    if (p.parallelism > max_parallelism) {
        return std::unexpected(
            params_error(fmt::format("parallelism {} is above the limit of {}", p.parallelism, max_parallelism)));
    }
    return {};
}

}  // namespace

nlohmann::ordered_json kdf_params_to_json(const KdfParams& p) {
    nlohmann::ordered_json j;
    j["algo"] = p.algo;
    j["version"] = p.version;
    j["salt"] = p.salt;
    j["memKiB"] = p.mem_kib;
    j["iterations"] = p.iterations;
    j["parallelism"] = p.parallelism;
    j["keyLen"] = p.key_len;
    return j;
}

std::expected<KdfParams, std::string> kdf_params_from_json(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::unexpected(fmt::format("invalid type: {}, expected struct KdfParams", describe_value(value)));
    }
    for (std::string_view key : kdf_keys) {
        if (!value.contains(key)) return std::unexpected(fmt::format("missing field `{}`", key));
    }
    KdfParams p;
    auto field_error = [](std::string_view key, const std::string& e) {
        return fmt::format("{} (field `{}`)", e, key);
    };
    if (auto v = read_text(value["algo"]); v)
        p.algo = *v;
    else
        return std::unexpected(field_error("algo", v.error()));
    if (auto v = read_u32(value["version"]); v)
        p.version = *v;
    else
        return std::unexpected(field_error("version", v.error()));
    if (auto v = read_text(value["salt"]); v)
        p.salt = *v;
    else
        return std::unexpected(field_error("salt", v.error()));
    if (auto v = read_u32(value["memKiB"]); v)
        p.mem_kib = *v;
    else
        return std::unexpected(field_error("memKiB", v.error()));
    if (auto v = read_u32(value["iterations"]); v)
        p.iterations = *v;
    else
        return std::unexpected(field_error("iterations", v.error()));
    if (auto v = read_u32(value["parallelism"]); v)
        p.parallelism = *v;
    else
        return std::unexpected(field_error("parallelism", v.error()));
    if (auto v = read_u32(value["keyLen"]); v)
        p.key_len = *v;
    else
        return std::unexpected(field_error("keyLen", v.error()));
    return p;
}

CryptoResult<SecretBytes> argon2id(const Argon2idInput& in) {
    SecretBytes out(in.out_len);
    // The library wants writable pointers; it only reads these inputs (no clearing flags are set).
    argon2_context ctx{};
    ctx.out = out.mutable_view().data();
    ctx.outlen = static_cast<std::uint32_t>(in.out_len);
    ctx.pwd = const_cast<std::uint8_t*>(in.password.data());
    ctx.pwdlen = static_cast<std::uint32_t>(in.password.size());
    ctx.salt = const_cast<std::uint8_t*>(in.salt.data());
    ctx.saltlen = static_cast<std::uint32_t>(in.salt.size());
    ctx.secret = const_cast<std::uint8_t*>(in.secret.data());
    ctx.secretlen = static_cast<std::uint32_t>(in.secret.size());
    ctx.ad = const_cast<std::uint8_t*>(in.associated_data.data());
    ctx.adlen = static_cast<std::uint32_t>(in.associated_data.size());
    ctx.t_cost = in.iterations;
    ctx.m_cost = in.mem_kib;
    ctx.lanes = in.parallelism;
    ctx.threads = in.parallelism;
    ctx.version = ARGON2_VERSION_13;
    ctx.flags = ARGON2_DEFAULT_FLAGS;
    const int rc = argon2_ctx(&ctx, Argon2_id);
    if (rc != ARGON2_OK) {
        return std::unexpected(CryptoError::cipher(fmt::format("argon2 türetme fail: {}", argon2_error_message(rc))));
    }
    return out;
}

CryptoResult<SecretBytes> derive_kek(std::string_view password, const KdfParams& params) {
    if (params.algo != "argon2id") {
        return std::unexpected(CryptoError::invalid_data("desteklenmeyen KDF algo: " + params.algo));
    }
    if (params.key_len != key_size) return std::unexpected(CryptoError::invalid_data("KEK uzunluğu 32 olmalı"));
    auto salt = base64_decode(params.salt);
    if (!salt) return std::unexpected(CryptoError::invalid_data("salt base64 decode fail: " + salt.error()));
    if (auto bounds = check_bounds(params); !bounds) return std::unexpected(bounds.error());

    const SecretBytes working_password(bytes_of(password));  // wiped when it goes out of scope
    return argon2id({.password = working_password.view(),
                     .salt = *salt,
                     .mem_kib = params.mem_kib,
                     .iterations = params.iterations,
                     .parallelism = params.parallelism,
                     .out_len = key_size});
}

CryptoResult<nlohmann::ordered_json> build_key_backup(UserId user, std::string_view password) {
    auto key = load_master_key(user);
    if (!key) return std::unexpected(key.error());

    std::uint8_t salt[backup_salt_size];
    if (auto r = fill_random(salt); !r) return std::unexpected(r.error());
    const KdfParams params{.algo = "argon2id",
                           .version = ARGON2_VERSION_13,
                           .salt = base64_encode(salt),
                           .mem_kib = backup_mem_kib,
                           .iterations = backup_iterations,
                           .parallelism = backup_parallelism,
                           .key_len = key_size};
    auto kek = derive_kek(password, params);
    if (!kek) return std::unexpected(kek.error());
    auto blob = encrypt_engine_blob(kek->view(), key->view());
    kek = SecretBytes();  // wipe the key-encryption key as soon as it has served
    if (!blob) return std::unexpected(blob.error());

    nlohmann::ordered_json backup;
    backup["blob"] = base64_encode(*blob);
    backup["kdfParams"] = kdf_params_to_json(params);
    return backup;
}

std::expected<void, std::string> restore_key_backup(UserId user, std::string_view password, std::string_view blob,
                                                    const KdfParams& params) {
    auto sealed = base64_decode(blob);
    if (!sealed) return std::unexpected("blob base64 decode fail: " + sealed.error());
    if (auto ok = check_user(user); !ok) return std::unexpected(ok.error().display());

    switch (probe_key_state(user)) {
        case KeyState::Present: return std::unexpected(CryptoError::of(CryptoErrorKind::RestoreRefused).display());
        case KeyState::KeyringUnavailable:
            return std::unexpected(
                CryptoError::keyring_unavailable("keychain erişilemiyor — restore ertelendi").display());
        case KeyState::Corrupt:
            return std::unexpected(
                CryptoError::keyring_corrupt("keychain entry bozuk — restore otomatik yapılmaz, manuel onarım gerekli")
                    .display());
        case KeyState::AllSourcesMissing: break;
    }

    auto kek = derive_kek(password, params);
    if (!kek) return std::unexpected(kek.error().display());
    auto key = decrypt_engine_blob(kek->view(), *sealed);
    kek = SecretBytes();
    if (!key) return std::unexpected(key.error().display());
    if (key->size() != key_size) {
        return std::unexpected(CryptoError::invalid_data("kurtarılan master key 32 byte değil").display());
    }

    const KeyFilePaths paths = key_file_paths(user);
    if (auto stored = store_master_key(*keyring_handle(), keyring_account(user), paths.primary, paths.backup,
                                       key->view(), CanaryWrite::replace);
        !stored) {
        return std::unexpected(stored.error().display());
    }
    return {};
}

}  // namespace helvo::services::keys
