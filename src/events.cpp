#include "events.h"

namespace helvo {

bool is_valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '/' || c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}

void EventEmitter::set_sink(std::shared_ptr<EventSink> sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

std::shared_ptr<EventSink> EventEmitter::current_sink() const {
    std::lock_guard lock(mutex_);
    return sink_;
}

bool EventEmitter::emit_json_text(std::string_view name, std::string payload_json) const {
    if (!is_valid_event_name(name)) return false;
    auto sink = current_sink();
    if (!sink) return false;
    sink->deliver_event(name, std::move(payload_json));
    return true;
}

bool EventEmitter::emit(std::string_view name, const nlohmann::json& payload) const {
    if (!is_valid_event_name(name)) return false;
    // Invalid UTF-8 inside a payload string is replaced rather than thrown out of a sender's thread.
    return emit_json_text(name, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool EventEmitter::emit(std::string_view name, const nlohmann::ordered_json& payload) const {
    if (!is_valid_event_name(name)) return false;
    return emit_json_text(name, payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace helvo
