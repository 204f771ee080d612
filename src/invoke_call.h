#pragma once
// One named call of the page as the window host (or helvo-bridge) hands it to the command dispatcher.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace helvo {

// Answers one pending call of the page, at most once. `deliver` receives ok=true with the success value as JSON
// text, or ok=false with the failure as JSON text (a JSON string for almost every command). A responder dropped
// without an answer answers with a generic failure, so that no page call can stay pending forever.
// Threading: move-only; the one answer may be given from any thread, and deliver runs on that thread.
class Responder {
public:
    using Deliver = std::move_only_function<void(bool ok, std::string json_text)>;

    Responder() = default;
    explicit Responder(Deliver deliver) : deliver_(std::move(deliver)) {}
    Responder(Responder&& other) noexcept : deliver_(std::move(other.deliver_)) { other.deliver_ = nullptr; }
    Responder& operator=(Responder&& other) noexcept;
    ~Responder();

    void resolve(std::string json_text);
    void reject(std::string json_text);
    // Rejects with the message as a JSON string.
    void reject_message(std::string_view message);

    bool answered() const { return !deliver_; }

private:
    void answer(bool ok, std::string json_text);
    Deliver deliver_;
};

// The call: owned by the dispatcher from the moment it is handed over, moved into the command's task, never
// copied. A raw byte payload is kept apart from JSON arguments; the page never sends one, but the window host can.
struct InvokeCall {
    std::string cmd;
    nlohmann::json args = nlohmann::json::object();
    std::optional<std::string> raw_body;
    std::string window_label;  // the window that made the call ("main", "report-<run>", ...)
    Responder responder;
};

// JSON text of a message as a JSON string; invalid UTF-8 is replaced, never thrown.
std::string json_string_text(std::string_view message);

}  // namespace helvo
