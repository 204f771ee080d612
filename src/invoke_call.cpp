#include "invoke_call.h"

namespace helvo {

namespace {
constexpr std::string_view kDroppedAnswer = "Komut yanıt vermeden sona erdi";
}

std::string json_string_text(std::string_view message) {
    return nlohmann::json(std::string(message)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        if (deliver_) answer(false, json_string_text(kDroppedAnswer));
        deliver_ = std::move(other.deliver_);
        other.deliver_ = nullptr;
    }
    return *this;
}

Responder::~Responder() {
    if (deliver_) answer(false, json_string_text(kDroppedAnswer));
}

void Responder::answer(bool ok, std::string json_text) {
    if (!deliver_) return;
    Deliver deliver = std::move(deliver_);
    deliver_ = nullptr;
    try {
        deliver(ok, std::move(json_text));
    } catch (...) {
        // The host failed to pass the answer on (its window is gone); nothing is left to answer.
    }
}

void Responder::resolve(std::string json_text) { answer(true, std::move(json_text)); }
void Responder::reject(std::string json_text) { answer(false, std::move(json_text)); }
void Responder::reject_message(std::string_view message) { answer(false, json_string_text(message)); }

}  // namespace helvo
