#pragma once
// Night duty: while it is on and polling runs, the computer is kept awake.

#include "services/consultation/consultation.h"

namespace helvo::services::consultation {

// Holds the keep-awake request exactly while night duty is on and a poll is present. A refused request is logged
// and polling goes on; the next call tries again.
void update_keep_awake(ConsultationService& service);

void set_night_duty(ConsultationService& service, bool enabled);

}  // namespace helvo::services::consultation
