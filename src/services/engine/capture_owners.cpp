#include "services/engine/capture_owners.h"

#include <utility>

#include "services/user_data/data_dir.h"

namespace helvo::services::engine {

namespace {

std::optional<std::string> capture_text_member(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object()) return std::nullopt;
    auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The messages that name a recording by its account; the others name a kept record by its capture id.
bool names_recording(std::string_view type) {
    return type == "capture.start" || type == "capture.status" || type == "capture.stop";
}

// The kept records an answer names: the one a stop kept, the one a status reports completed.
std::vector<std::string> records_named(std::string_view type, const nlohmann::json& answer) {
    std::vector<std::string> out;
    if (type == "capture.stop") {
        if (auto id = capture_text_member(answer, "captureId")) out.push_back(std::move(*id));
    } else if (type == "capture.status" && answer.is_object()) {
        if (auto outcome = answer.find("lastOutcome"); outcome != answer.end()) {
            if (auto id = capture_text_member(*outcome, "captureId")) out.push_back(std::move(*id));
        }
    }
    return out;
}

}  // namespace

bool is_capture_message(std::string_view type) { return type.starts_with("capture."); }

std::optional<std::string_view> CaptureOwners::admit(std::string_view type, const nlohmann::json& payload,
                                                     const std::optional<std::string>& user,
                                                     std::uint64_t served_epoch) {
    if (!user) return capture_not_theirs_text;
    const bool by_account = names_recording(type);
    const std::optional<std::string> id = capture_text_member(payload, by_account ? "accountId" : "captureId");
    if (!id) return capture_not_theirs_text;
    std::lock_guard lock(mutex_);
    if (type == "capture.start") {
        // A change of user moves the count on before it takes the recordings: one noted under the lock after the
        // check is taken by that change.
        if (!user_data::still_served(served_epoch)) return capture_user_changed_text;
        recordings_[*id] = *user;
        return std::nullopt;
    }
    const auto& table = by_account ? recordings_ : records_;
    auto owner = table.find(*id);
    if (owner == table.end() || owner->second != *user) return capture_not_theirs_text;
    return std::nullopt;
}

bool CaptureOwners::take_answer(std::string_view type, const nlohmann::json& payload, const nlohmann::json& answer,
                                const std::string& user, std::uint64_t served_epoch,
                                std::vector<std::string>& orphans) {
    std::vector<std::string> named = records_named(type, answer);
    std::lock_guard lock(mutex_);
    if (!user_data::still_served(served_epoch)) {
        orphans = std::move(named);
        return false;
    }
    for (std::string& id : named) records_[std::move(id)] = user;
    if (type == "capture.discard") {
        if (auto id = capture_text_member(payload, "captureId")) records_.erase(*id);
    }
    return true;
}

bool CaptureOwners::event_for(std::string_view type, const std::optional<nlohmann::json>& payload,
                              const std::optional<std::string>& served) {
    if (!served || !payload) return false;
    const std::optional<std::string> account = capture_text_member(*payload, "accountId");
    if (!account) return false;
    std::lock_guard lock(mutex_);
    auto owner = recordings_.find(*account);
    if (owner == recordings_.end() || owner->second != *served) return false;
    if (type == "capture.completed") {
        if (auto id = capture_text_member(*payload, "captureId")) records_[std::move(*id)] = *served;
    }
    return true;
}

CaptureLeftovers CaptureOwners::take_all() {
    CaptureLeftovers out;
    std::lock_guard lock(mutex_);
    for (const auto& [account, user] : recordings_) out.recordings.push_back(account);
    for (const auto& [id, user] : records_) out.records.push_back(id);
    recordings_.clear();
    records_.clear();
    return out;
}

}  // namespace helvo::services::engine
