#include "drive/channel_result.h"

#include "common/time_math.h"

namespace helvo::agent {

nlohmann::json channel_reply(SteadyClock::time_point start, DriveCode code, SteadyClock::time_point now) {
    return {
        {"ok", false},
        {"reason", drive_code_str(code)},
        {"system", drive_code_system(code)},
        {"message", drive_code_message(code)},
        {"detail", nlohmann::json::object()},
        {"interruptions", nlohmann::json::array()},
        {"elapsedMs", time_math::to_ms(now - start)},
        {"data", {{"confirmations", nlohmann::json::array()}}},
    };
}

}  // namespace helvo::agent
