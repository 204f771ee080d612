#include "common/base64.h"

#include <array>

#include <fmt/format.h>

namespace helvo {
namespace {

constexpr std::string_view standard_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view url_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::uint8_t not_in_alphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> reverse_table(std::string_view alphabet) {
    std::array<std::uint8_t, 256> table{};
    table.fill(not_in_alphabet);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr auto standard_reverse = reverse_table(standard_alphabet);
constexpr auto url_reverse = reverse_table(url_alphabet);

std::string encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool fill) {
    std::string out;
    const std::size_t full = bytes.size() / 3;
    const std::size_t rest = bytes.size() % 3;
    out.reserve(full * 4 + (rest ? 4 : 0));
    std::size_t i = 0;
    for (std::size_t group = 0; group < full; ++group, i += 3) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    if (rest == 1) {
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (fill) out += "==";
    } else if (rest == 2) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        if (fill) out += '=';
    }
    return out;
}

std::string describe_char(unsigned char c) {
    if (c >= 0x21 && c < 0x7F) return fmt::format("'{}'", static_cast<char>(c));
    return fmt::format("byte 0x{:02x}", c);
}

std::expected<std::vector<std::uint8_t>, std::string> decode(std::string_view text,
                                                             const std::array<std::uint8_t, 256>& reverse, bool fill) {
    // Work out how many characters carry data and how many bytes they give before touching anything, so the
    // output is sized once.
    std::size_t data_chars = text.size();
    if (fill) {
        if (text.size() % 4 != 0) {
            return std::unexpected(fmt::format("invalid length {} (not a multiple of 4)", text.size()));
        }
        std::size_t pads = 0;
        while (pads < 2 && data_chars > 0 && text[data_chars - 1] == '=') {
            --data_chars;
            ++pads;
        }
    } else if (text.size() % 4 == 1) {
        return std::unexpected(fmt::format("invalid length {}", text.size()));
    }

    for (std::size_t i = 0; i < data_chars; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (reverse[c] == not_in_alphabet) {
            if (fill && c == '=') return std::unexpected(fmt::format("misplaced fill '=' at offset {}", i));
            return std::unexpected(fmt::format("invalid character {} at offset {}", describe_char(c), i));
        }
    }

    const std::size_t tail = data_chars % 4;  // 0, 2 or 3 here: 1 is ruled out by the length checks
    std::vector<std::uint8_t> out;
    out.reserve(data_chars / 4 * 3 + (tail == 0 ? 0 : tail - 1));
    std::size_t i = 0;
    for (; i + 4 <= data_chars; i += 4) {
        const std::uint32_t v = (std::uint32_t{reverse[static_cast<unsigned char>(text[i])]} << 18) |
                                (std::uint32_t{reverse[static_cast<unsigned char>(text[i + 1])]} << 12) |
                                (std::uint32_t{reverse[static_cast<unsigned char>(text[i + 2])]} << 6) |
                                reverse[static_cast<unsigned char>(text[i + 3])];
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    if (tail != 0) {
        const std::uint32_t a = reverse[static_cast<unsigned char>(text[i])];
        const std::uint32_t b = reverse[static_cast<unsigned char>(text[i + 1])];
        const std::uint32_t c = tail == 3 ? reverse[static_cast<unsigned char>(text[i + 2])] : 0;
        const std::size_t last = i + tail - 1;
        // The spare low bits of the last character must be zero, otherwise two texts would name the same bytes.
        const bool spare_bits_set = tail == 2 ? (b & 0x0F) != 0 : (c & 0x03) != 0;
        if (spare_bits_set) {
            std::fill(out.begin(), out.end(), std::uint8_t{0});
            return std::unexpected(fmt::format("non-zero spare bits in the last character at offset {}", last));
        }
        const std::uint32_t v = (a << 18) | (b << 12) | (c << 6);
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (tail == 3) out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

std::span<const std::uint8_t> as_bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) { return encode(bytes, standard_alphabet, true); }
std::string base64_encode(std::string_view bytes) { return base64_encode(as_bytes(bytes)); }

std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text) {
    return decode(text, standard_reverse, true);
}

std::string base64url_encode(std::span<const std::uint8_t> bytes) { return encode(bytes, url_alphabet, false); }

std::expected<std::vector<std::uint8_t>, std::string> base64url_decode(std::string_view text) {
    return decode(text, url_reverse, false);
}

}  // namespace helvo
