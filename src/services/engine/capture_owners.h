#pragma once
// Whose each guided capture is. A capture records what a clinician does in the engine's browser and is kept by the
// engine until the page discards it; on a shared workstation it is its clinician's alone.
//
// A recording belongs to the user the program served when its "capture.start" arrived, and the record it is kept
// as (its captureId, learnt from the answers and events that name it) to the same user. So that:
//  - the capture messages the page sends act only on the served user's own: the status or stop of a recording,
//    the reading, rewriting or discarding of a kept record of anybody else (or while nobody is served) is refused;
//  - the engine's capture events reach the page only while the recording's user is served;
//  - a change of user ends the leaving user's captures: their recording is stopped and thrown away, and each kept
//    record discarded (the request form it was made for is gone with that user's page, so nobody could send or
//    discard it later);
//  - an answer that comes back after its user left reaches nobody: the call is refused, and a record it names is
//    discarded.
// Every recording and record known here is the served user's: a change of user takes them all, and nothing is
// noted for a user once a change of user came after their call arrived.
//
// Threading: every member may be called from any thread; one lock guards the tables and is never held across a
// call out of this class but the served user's own short lock.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo::services::engine {

inline constexpr std::string_view capture_not_theirs_text =
    "Bu gezinme kaydı oturum açmış kullanıcıya ait değil; işlem yapılmadı.";
inline constexpr std::string_view capture_user_changed_text =
    "Oturum açan kullanıcı değişti; gezinme kaydı kullanılamaz.";

// Whether `type` is one of the capture messages the page sends ("capture.").
bool is_capture_message(std::string_view type);

// What a change of user leaves to end: the recordings (by account) to stop and throw away, the kept records to
// discard.
struct CaptureLeftovers {
    std::vector<std::string> recordings;
    std::vector<std::string> records;
};

class CaptureOwners {
public:
    // Whether `user`, served when the call arrived at `served_epoch` (user_data::current_served), may send the
    // capture message `type` with `payload`: nothing when it may (a start notes the recording as theirs), else the
    // refusal's text.
    std::optional<std::string_view> admit(std::string_view type, const nlohmann::json& payload,
                                          const std::optional<std::string>& user, std::uint64_t served_epoch);

    // Takes in the answer to a message admitted for `user` at `served_epoch`: the records it names become theirs.
    // False when a change of user came since: the answer is nobody's, and `orphans` gets the records it names.
    bool take_answer(std::string_view type, const nlohmann::json& payload, const nlohmann::json& answer,
                     const std::string& user, std::uint64_t served_epoch, std::vector<std::string>& orphans);

    // Whether an engine capture event goes to the page of `served` (a completed record becomes theirs).
    bool event_for(std::string_view type, const std::optional<nlohmann::json>& payload,
                   const std::optional<std::string>& served);

    // A change of user: every recording and record (all the leaving user's), forgotten here.
    CaptureLeftovers take_all();

private:
    std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> recordings_;  // account id -> user
    std::map<std::string, std::string, std::less<>> records_;     // capture id -> user
};

}  // namespace helvo::services::engine
