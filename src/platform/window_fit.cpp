#include "platform/window_fit.h"

#include <algorithm>

namespace helvo::platform {

FittedWindow fit_to_work_area(WindowSize size, std::optional<WindowSize> min_size, WindowSize work_area) {
    if (work_area.width <= 0 || work_area.height <= 0) return {size, min_size, false};
    FittedWindow out{{std::min(size.width, work_area.width), std::min(size.height, work_area.height)}, min_size, false};
    out.fitted = out.size.width != size.width || out.size.height != size.height;
    if (min_size) {
        out.min_size =
            WindowSize{std::min(min_size->width, work_area.width), std::min(min_size->height, work_area.height)};
    }
    return out;
}

}  // namespace helvo::platform
