#pragma once
// One "consultation.fetch" round as both the poller and the fetch command use it: the request's payload, reading
// the reply, and taking a read list into the store.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/consultation/consultation.h"

namespace helvo::services::consultation {

inline constexpr std::string_view consultation_fetch_type = "consultation.fetch";
inline constexpr std::chrono::milliseconds consultation_fetch_timeout{300'000};

// {accountId, baseUrl, birimId}; the address goes out exactly as configured.
nlohmann::json fetch_payload(const std::string& account_id, const std::string& base_url, std::uint32_t birim_id);

struct FetchReadError {
    std::string reader_error;  // the list reader's text
    std::string shape;         // describe_poll_reply of the whole reply
};

// The list is the reply's member "consultations" when the reply is an object holding it, else the whole reply
// (an absent reply reads as null).
std::expected<std::vector<Consultation>, FetchReadError> read_fetch_reply(const std::optional<nlohmann::json>& reply);

// The answer to a fetch whose list came back after its user left.
inline constexpr std::string_view fetched_after_user_left_text =
    "Oturum açan kullanıcı değişti; konsültasyon listesi alınmadı.";

// Counts the fetched list's pending records, merges it and announces the store's list, while `still_theirs` says
// the user it was fetched for is served (ConsultationService::merge_fetched_for); answers the count. Nothing, and
// a line in the log, once that user has left: their list reaches nobody.
std::optional<std::size_t> apply_fetched(ConsultationService& service, const std::vector<Consultation>& fetched,
                                         const std::function<bool()>& still_theirs);

}  // namespace helvo::services::consultation
