#pragma once
// Keeping the computer from going to sleep while the consultation monitor needs it.
//
// A KeepAwakeRequest is one held request of the system; destroying it gives the request back. On Linux the request
// is a sleep inhibitor of the login manager on the system bus (its descriptor is the request); on Windows it is the
// calling thread's execution state, so a request must be made and given back on the same thread.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace helvo::platform {

class KeepAwakeRequest {
public:
    virtual ~KeepAwakeRequest() = default;
};

inline constexpr std::string_view keep_awake_reason = "Helvo nöbet modu — konsültasyon polling aktif";
inline constexpr std::string_view keep_awake_app_name = "Helvo";
inline constexpr std::string_view keep_awake_app_id = "com.helvo.desktop";

// Makes the request; the error is the system's text.
std::expected<std::unique_ptr<KeepAwakeRequest>, std::string> request_keep_awake(std::string_view reason);

}  // namespace helvo::platform
