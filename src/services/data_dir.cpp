#include "services/data_dir.h"

#include <cstdlib>
#include <string_view>

#include "platform/known_folders.h"

namespace helvo::services {

namespace {

std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::filesystem::path data_root() {
    if (const char* value = std::getenv("HELVO_DATA_DIR")) {
        if (auto trimmed = trim(value); !trimmed.empty()) return std::filesystem::path(trimmed);
    }
    const auto roaming = platform::roaming_app_data_dir();
    return (roaming ? *roaming : std::filesystem::path(".")) / "helvo" / "data";
}

std::filesystem::path active_data_dir() { return data_root(); }

}  // namespace helvo::services
