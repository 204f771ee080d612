#include "common/uuid.h"

namespace helvo {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly 32 hexadecimal digits, skipping hyphens only at the canonical positions when `hyphenated`.
std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated) {
    Uuid id;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) {
            if (text[pos] != '-') return std::nullopt;
            ++pos;
        }
        const int hi = hex_value(text[pos]);
        const int lo = hex_value(text[pos + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        id.bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
        pos += 2;
    }
    return id;
}

}  // namespace

Uuid uuid_v4_from_bytes(const std::array<std::uint8_t, 16>& bytes) {
    Uuid id{bytes};
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

std::expected<Uuid, RandomError> new_uuid_v4() {
    auto bytes = random_bytes<16>();
    if (!bytes) return std::unexpected(bytes.error());
    return uuid_v4_from_bytes(*bytes);
}

std::string format_uuid(const Uuid& id) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[id.bytes[i] >> 4]);
        text.push_back(digits[id.bytes[i] & 0x0F]);
    }
    return text;
}

std::optional<Uuid> parse_uuid(std::string_view text) {
    switch (text.size()) {
        case 32: return parse_digits(text, false);
        case 36: return parse_digits(text, true);
        case 38:
            if (text.front() != '{' || text.back() != '}') return std::nullopt;
            return parse_digits(text.substr(1, 36), true);
        case 45:
            if (!text.starts_with("urn:uuid:")) return std::nullopt;
            return parse_digits(text.substr(9), true);
        default: return std::nullopt;
    }
}

}  // namespace helvo
