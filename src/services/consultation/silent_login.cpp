#include "services/consultation/silent_login.h"

#include <utility>

#include "common/typed_json.h"
#include "services/keys/crypto.h"

namespace helvo::services::consultation {

namespace {

using typed_json::assign;
using typed_json::Field;
using typed_json::Node;
using typed_json::Reader;
using typed_json::Result;

Result<std::string> string_value(const Reader& r, const Node& n) { return r.string(n); }

const Field<SilentLoginPayload> silent_login_fields[] = {
    {"username", [](const Reader& r, const Node& n, SilentLoginPayload& p) { return assign(r.string(n), p.username); }},
    {"password", [](const Reader& r, const Node& n, SilentLoginPayload& p) { return assign(r.string(n), p.password); }},
    {"organizasyonId",
     [](const Reader& r, const Node& n, SilentLoginPayload& p) -> Result<void> {
         if (n.is_null()) return {};
         return assign(r.u32(n), p.organizasyon_id);
     },
     false},
    {"candidateDoctors",
     [](const Reader& r, const Node& n, SilentLoginPayload& p) -> Result<void> {
         if (n.is_null()) return {};
         return assign(r.sequence<std::string>(n, string_value), p.candidate_doctors);
     },
     false},
};

// Clears a text the password was moved out of: a short text lives inside the string object itself, and moving it
// copies the bytes without clearing them, so the whole inline buffer is wiped, not just the (now empty) text.
void wipe_moved_from(std::string& text) {
    keys::wipe(text.data(), text.capacity());
    text.clear();
}

}  // namespace

// ---- SilentLoginPayload

SilentLoginPayload::SilentLoginPayload(SilentLoginPayload&& other) noexcept
    : username(std::move(other.username)),
      password(std::move(other.password)),
      organizasyon_id(other.organizasyon_id),
      candidate_doctors(std::move(other.candidate_doctors)) {
    wipe_moved_from(other.password);
}

SilentLoginPayload& SilentLoginPayload::operator=(const SilentLoginPayload& other) {
    if (this == &other) return *this;
    keys::wipe(password);
    username = other.username;
    password = other.password;
    organizasyon_id = other.organizasyon_id;
    candidate_doctors = other.candidate_doctors;
    return *this;
}

SilentLoginPayload& SilentLoginPayload::operator=(SilentLoginPayload&& other) noexcept {
    if (this == &other) return *this;
    keys::wipe(password);
    username = std::move(other.username);
    password = std::move(other.password);
    organizasyon_id = other.organizasyon_id;
    candidate_doctors = std::move(other.candidate_doctors);
    wipe_moved_from(other.password);
    return *this;
}

SilentLoginPayload::~SilentLoginPayload() { keys::wipe(password); }

std::expected<SilentLoginPayload, std::string> silent_login_from_json(const nlohmann::json& value) {
    Reader reader;
    return typed_json::read_record<SilentLoginPayload>(reader, typed_json::node_from_json(value), "SilentLoginPayload",
                                                       silent_login_fields, SilentLoginPayload{});
}

std::optional<std::string> check_silent_login_payload(const nlohmann::json& value) {
    auto read = silent_login_from_json(value);
    if (read) return std::nullopt;
    return std::move(read.error());
}

nlohmann::json silent_login_to_json(const SilentLoginPayload& login) {
    nlohmann::json out = nlohmann::json::object();
    if (login.candidate_doctors) out["candidateDoctors"] = *login.candidate_doctors;
    if (login.organizasyon_id) out["organizasyonId"] = *login.organizasyon_id;
    out["password"] = login.password;
    out["username"] = login.username;
    return out;
}

// ---- payloads

nlohmann::json attach_payload(const std::string& account_id, const std::string& url,
                              const std::optional<SilentLoginPayload>& silent_login) {
    nlohmann::json payload = {{"accountId", account_id}, {"url", url}};
    if (silent_login) payload["silentLogin"] = silent_login_to_json(*silent_login);
    return payload;
}

nlohmann::json attach_target_payload(const std::string& account_id, const std::string& url,
                                     const std::optional<std::string>& success_selector) {
    nlohmann::json payload = {{"accountId", account_id}, {"loginDetection", "user-confirm"}, {"url", url}};
    if (success_selector) payload["successSelector"] = *success_selector;
    return payload;
}

}  // namespace helvo::services::consultation
