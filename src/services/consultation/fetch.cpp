#include "services/consultation/fetch.h"

#include "services/diagnostics/log.h"

namespace helvo::services::consultation {

namespace log = services::diagnostics;

nlohmann::json fetch_payload(const std::string& account_id, const std::string& base_url, std::uint32_t birim_id) {
    return nlohmann::json{{"accountId", account_id}, {"baseUrl", base_url}, {"birimId", birim_id}};
}

std::expected<std::vector<Consultation>, FetchReadError> read_fetch_reply(const std::optional<nlohmann::json>& reply) {
    const nlohmann::json whole = reply.value_or(nlohmann::json());
    const nlohmann::json* list = &whole;
    if (whole.is_object()) {
        if (auto it = whole.find("consultations"); it != whole.end()) list = &*it;
    }
    auto read = parse_consultation_list(*list);
    if (!read) return std::unexpected(FetchReadError{std::move(read.error()), describe_poll_reply(whole)});
    return std::move(*read);
}

std::optional<std::size_t> apply_fetched(ConsultationService& service, const std::vector<Consultation>& fetched,
                                         const std::function<bool()>& still_theirs) {
    if (!service.merge_fetched_for(fetched, still_theirs)) {
        log::info(consultation_log_target,
                  "[consultation] liste, istendiği kullanıcı ayrıldıktan sonra geldi — kimseye verilmedi ({} kayıt)",
                  fetched.size());
        return std::nullopt;
    }
    return count_pending(fetched);
}

}  // namespace helvo::services::consultation
