#pragma once
// The emergency-stop hotkey Ctrl+Alt+Shift+S: thread "hotkey" registers it system-wide and, on each press, raises
// the drive stop flag, logs the stop and writes the event drive.stopped. Linux has no system-wide hotkey
// registration, so there the registration always fails and the hotkey is reported as not registered.
//
// Threading: start_hotkey_thread is called once by the entry; hotkey_registered (drive/drive_control.h) may be
// read from any thread.

#include <memory>

#include "drive/drive_control.h"
#include "core/protocol.h"

namespace helvo::agent {

// Starts the detached thread "hotkey"; when it cannot be started, logs a warning and returns.
void start_hotkey_thread(std::shared_ptr<DriveControl> drive, MessageWriter writer);

// What one press does (the thread calls it for each hotkey message).
void on_hotkey_pressed(DriveControl& drive, const MessageWriter& writer);

}  // namespace helvo::agent
