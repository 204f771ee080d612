#pragma once
// The login data of a session opened with stored credentials, and the "session.attach" payloads that carry it.
// The page sends one with auth_attach; the consultation watchdog builds one from the saved HBYS account.
//
// The password travels only inside the request line to the engine: it is never logged, and every copy a payload
// holds is wiped when the payload goes (moved-from payloads included).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo::services::consultation {

// The login data for a session opened with stored credentials, as the page sends it and as it travels inside
// "session.attach" (the consultation watchdog builds one too).
struct SilentLoginPayload {
    std::string username;
    std::string password;
    std::optional<std::uint32_t> organizasyon_id;
    std::optional<std::vector<std::string>> candidate_doctors;

    SilentLoginPayload() = default;
    SilentLoginPayload(const SilentLoginPayload& other) = default;
    SilentLoginPayload(SilentLoginPayload&& other) noexcept;
    SilentLoginPayload& operator=(const SilentLoginPayload& other);
    SilentLoginPayload& operator=(SilentLoginPayload&& other) noexcept;
    ~SilentLoginPayload();
};

// Reads the page's value (an object, or an array of the four fields in order): unknown keys ignored; null counts as
// absent for the two optional fields. The error is the reader's detail, as the dispatcher's argument error shows it.
std::expected<SilentLoginPayload, std::string> silent_login_from_json(const nlohmann::json& value);

// The dispatcher's check of the `silentLogin` argument.
std::optional<std::string> check_silent_login_payload(const nlohmann::json& value);

// The object inside the request: keys in ascending byte order, absent optional fields left out.
nlohmann::json silent_login_to_json(const SilentLoginPayload& login);

// The "session.attach" payloads. `url` goes out exactly as given, blanks kept.
nlohmann::json attach_payload(const std::string& account_id, const std::string& url,
                              const std::optional<SilentLoginPayload>& silent_login);
nlohmann::json attach_target_payload(const std::string& account_id, const std::string& url,
                                     const std::optional<std::string>& success_selector);

}  // namespace helvo::services::consultation
