#pragma once
// Fitting a new window to the screen it opens on.
//
// A window asked for at a size larger than the screen's work area (the screen less its panels and docks) would
// open with its edges, and the page's status bar, out of reach; its size and least size are cut to the work area
// instead. Pure: the window host reads the work area and applies the answer.

#include <optional>

#include "app_context.h"

namespace helvo::platform {

struct FittedWindow {
    WindowSize size;
    std::optional<WindowSize> min_size;
    bool fitted = false;  // some side was cut: the window then fills the work area from its corner
};

// Each side of `size` and of `min_size` no larger than the work area's; a work area with a side of 0 or less
// (none known) leaves both as they are.
FittedWindow fit_to_work_area(WindowSize size, std::optional<WindowSize> min_size, WindowSize work_area);

}  // namespace helvo::platform
