#pragma once
// Night duty: while it is on and polling runs, the computer is kept awake.

#include <string_view>

#include "services/consultation/consultation.h"

namespace helvo::services::consultation {

// Tells the page whether the computer is kept awake: {"active": bool, "error": text or null}. Sent when a request
// is made (held, or refused with the system's text) and when a held or refused request ends (night duty off or
// polling stopped), so that a warning on the page lasts exactly as long as its cause.
inline constexpr std::string_view keep_awake_event = "consultation:keep_awake";

// Holds the keep-awake request exactly while night duty is on and a poll is present. A refused request is logged,
// told to the page, and polling goes on; the next call tries again.
void update_keep_awake(ConsultationService& service);

void set_night_duty(ConsultationService& service, bool enabled);

}  // namespace helvo::services::consultation
