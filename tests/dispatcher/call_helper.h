#pragma once
// Runs one call through the dispatcher the way a host does and waits for its one answer.

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state.h"
#include "commands/dispatcher.h"
#include "invoke_call.h"

namespace helvo::testing {

struct Answer {
    bool ok = false;
    std::string json;  // the answer's JSON text
    int answers = 0;   // how many times the responder answered

    // The failure's message when it is a JSON string.
    std::string message() const {
        auto v = nlohmann::json::parse(json);
        return v.is_string() ? v.get<std::string>() : json;
    }
};

struct CallProbe {
    std::shared_ptr<std::promise<Answer>> promise = std::make_shared<std::promise<Answer>>();
    std::shared_ptr<int> count = std::make_shared<int>(0);

    Responder responder() {
        return Responder([p = promise, c = count](bool ok, std::string text) {
            if (++*c == 1) p->set_value(Answer{ok, std::move(text), 1});
        });
    }
    std::optional<Answer> wait() {
        auto future = promise->get_future();
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return std::nullopt;
        Answer a = future.get();
        a.answers = *count;
        return a;
    }
};

inline Answer call_command(const std::string& cmd, nlohmann::json args,
                           std::shared_ptr<AppState> state = std::make_shared<AppState>()) {
    CallProbe probe;
    InvokeCall call;
    call.cmd = cmd;
    call.args = std::move(args);
    call.window_label = "main";
    call.responder = probe.responder();
    commands::dispatch_call(std::move(state), std::move(call));
    auto answer = probe.wait();
    if (!answer) return Answer{false, "\"no answer within 20 s\"", 0};
    return *answer;
}

}  // namespace helvo::testing
