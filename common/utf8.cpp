#include "common/utf8.h"

#include <cstdint>
#include <cstring>

namespace helvo::utf8 {

namespace {

// Allowed range of the second byte for a lead byte; later bytes are always 80..BF.
struct LeadInfo {
    int length;  // 0: not a lead byte
    unsigned char second_min;
    unsigned char second_max;
};

LeadInfo lead_info(unsigned char b) {
    if (b < 0x80) return {1, 0, 0};
    if (b < 0xC2) return {0, 0, 0};
    if (b < 0xE0) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b < 0xF0) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b < 0xF4) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

Step next(std::string_view bytes, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(bytes[pos]);
    const LeadInfo info = lead_info(b0);
    if (info.length == 1) return {b0, 1};
    if (info.length == 0) return {replacement_char, 1};
    char32_t cp = b0 & (0xFF >> (info.length + 1));
    std::size_t i = 1;
    for (; i < static_cast<std::size_t>(info.length); ++i) {
        if (pos + i >= bytes.size()) return {replacement_char, i};
        const auto b = static_cast<unsigned char>(bytes[pos + i]);
        const unsigned char lo = i == 1 ? info.second_min : 0x80;
        const unsigned char hi = i == 1 ? info.second_max : 0xBF;
        if (b < lo || b > hi) return {replacement_char, i};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, i};
}

std::size_t valid_prefix_length(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Most texts are mostly ASCII: skip eight such bytes at a time.
        while (pos + 8 <= bytes.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + pos, sizeof word);
            if (word & 0x8080808080808080ULL) break;
            pos += 8;
        }
        if (pos == bytes.size()) break;
        const auto b = static_cast<unsigned char>(bytes[pos]);
        // Two-byte characters (Latin letters such as the Turkish ones) without the general decoder.
        if (b >= 0xC2 && b <= 0xDF && pos + 1 < bytes.size() &&
            (static_cast<unsigned char>(bytes[pos + 1]) & 0xC0) == 0x80) {
            pos += 2;
            continue;
        }
        if (b < 0x80) {
            ++pos;
            continue;
        }
        const Step s = next(bytes, pos);
        if (s.code_point == replacement_char) {
            // A literal U+FFFD (EF BF BD) is valid; anything else that decodes to it here was ill-formed.
            if (s.length != 3 || bytes.substr(pos, 3) != "\xEF\xBF\xBD") return pos;
        }
        pos += s.length;
    }
    return pos;
}

bool is_valid(std::string_view bytes) { return valid_prefix_length(bytes) == bytes.size(); }

std::string decode_lossy(std::string_view bytes) {
    std::size_t good = valid_prefix_length(bytes);
    if (good == bytes.size()) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    out.append(bytes.substr(0, good));
    std::size_t pos = good;
    while (pos < bytes.size()) {
        const Step s = next(bytes, pos);
        if (s.code_point < 0x80) {
            out.push_back(static_cast<char>(s.code_point));
        } else {
            append(out, s.code_point);
        }
        pos += s.length;
    }
    return out;
}

void append(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = replacement_char;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u32string to_code_points(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Step s = next(bytes, pos);
        out.push_back(s.code_point);
        pos += s.length;
    }
    return out;
}

std::string from_code_points(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t cp : cps) append(out, cp);
    return out;
}

std::size_t count_code_points(std::string_view bytes) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < bytes.size(); ++n) pos += next(bytes, pos).length;
    return n;
}

std::u16string to_utf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Step s = next(bytes, pos);
        pos += s.length;
        if (s.code_point < 0x10000) {
            out.push_back(static_cast<char16_t>(s.code_point));
        } else {
            const char32_t v = s.code_point - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}

std::string from_utf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            append(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            append(out, u);  // an unpaired surrogate becomes U+FFFD in append
        }
    }
    return out;
}

}  // namespace helvo::utf8
