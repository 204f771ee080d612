#include "core/target_checks.h"

#include <algorithm>

#include "common/text_fold.h"

namespace helvo::agent {

AgentError target_gone_error() { return AgentError::make(ErrorCode::TargetGone, target_gone_message); }

bool text_in_list(const std::vector<std::string>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool matches_process_pattern(const CompiledProfile& profile, std::string_view process_name) {
    if (!profile.process_pattern) return false;
    if (profile_pattern_matches(*profile.process_pattern, process_name)) return true;
    return profile_pattern_matches(*profile.process_pattern, fold_turkish(process_name));
}

std::vector<std::string> usable_window_classes(const std::vector<TopWindow>& windows,
                                               const std::vector<std::string>& ignored) {
    std::vector<std::string> classes;
    for (const TopWindow& window : windows) {
        if (!window.visible || text_in_list(ignored, window.class_name)) continue;
        if (!text_in_list(classes, window.class_name)) classes.push_back(window.class_name);
    }
    return classes;
}

}  // namespace helvo::agent
