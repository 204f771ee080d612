#include "core/key_names.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "common/text_fold.h"
#include "common/unicode.h"
#include "core/text_cut.h"

namespace helvo::agent {

namespace {

struct KeyName {
    std::string_view name;
    KeyStroke::Kind kind;
};

constexpr std::array<KeyName, 11> key_names = {{
    {"enter", KeyStroke::Kind::enter},
    {"return", KeyStroke::Kind::enter},
    {"ctrl+a", KeyStroke::Kind::ctrl_a},
    {"up", KeyStroke::Kind::up},
    {"down", KeyStroke::Kind::down},
    {"left", KeyStroke::Kind::left},
    {"right", KeyStroke::Kind::right},
    {"home", KeyStroke::Kind::home},
    {"end", KeyStroke::Kind::end},
    {"pageup", KeyStroke::Kind::page_up},
    {"pagedown", KeyStroke::Kind::page_down},
}};

}  // namespace

std::expected<KeyStroke, AgentError> parse_key_name(std::string_view name) {
    std::string folded = fold_turkish(unicode::trim_white_space(name));
    std::erase(folded, ' ');
    for (const KeyName& key : key_names) {
        if (key.name == folded) return KeyStroke::named(key.kind);
    }
    return std::unexpected(AgentError::make(
        ErrorCode::ForbiddenKey,
        fmt::format("Bu tuş sürücüde gönderilemez: {}. İzinli tuşlar: Enter, Ctrl+A, yön tuşları, Home, End, PageUp, "
                    "PageDown ve yazı karakterleri.",
                    first_chars(name, 20))));
}

}  // namespace helvo::agent
