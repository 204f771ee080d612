#pragma once
// One "consultation.fetch" round as both the poller and the fetch command use it: the request's payload, reading
// the reply, and taking a read list into the store.

#include <chrono>
#include <cstdint>
#include <expected>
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

// Counts the fetched list's pending records, merges it, announces the store's list; answers the count.
std::size_t apply_fetched(ConsultationService& service, const std::vector<Consultation>& fetched);

}  // namespace helvo::services::consultation
