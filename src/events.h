#pragma once
// Events from the program to the page: one emit path that every sender (engine bridge, run-report queue,
// consultation monitor, alarms, updater) goes through, and a sink that the window host or helvo-bridge supplies.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace helvo {

// True when the name may travel to the page: one or more ASCII letters, digits, '-', '/', ':' or '_'.
// The page's event facility refuses every other name, so refusing here keeps all senders alike.
bool is_valid_event_name(std::string_view name);

// Where checked events go. Implemented by the window host (script evaluation on the window's thread) and by
// helvo-bridge (one line on standard output). `payload_json` is compact JSON text, never spliced from text.
// Threading: deliver_event may be called from any thread, concurrently; the implementation serialises itself.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void deliver_event(std::string_view name, std::string payload_json) = 0;
};

// The shared emit path. Senders hold a shared_ptr to one emitter for the whole run; the composition root gives it
// its sink once the window host (or the bridge) stands. Events emitted before a sink is set are dropped, as a
// page that does not listen yet would drop them.
// Threading: every member may be called from any thread; set_sink and emit take one short lock to copy the sink
// pointer, and delivery runs outside that lock.
class EventEmitter {
public:
    EventEmitter() = default;
    explicit EventEmitter(std::shared_ptr<EventSink> sink) : sink_(std::move(sink)) {}

    void set_sink(std::shared_ptr<EventSink> sink);

    // Checks the name and delivers the payload as JSON. False when the name was refused or no sink is set; a
    // refusal is silent, as the callers ignore it.
    bool emit(std::string_view name, const nlohmann::json& payload) const;
    bool emit(std::string_view name, const nlohmann::ordered_json& payload) const;
    // For senders that already hold the payload as JSON text (it must be one valid JSON value).
    bool emit_json_text(std::string_view name, std::string payload_json) const;

private:
    std::shared_ptr<EventSink> current_sink() const;

    mutable std::mutex mutex_;
    std::shared_ptr<EventSink> sink_;
};

}  // namespace helvo
