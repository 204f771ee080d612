#pragma once
// 128-bit UUIDs: random version 4 ids, the canonical text form and the text forms we accept on input.

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/random.h"

namespace helvo {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};
    auto operator<=>(const Uuid&) const = default;
};

// Marks 16 arbitrary bytes as a version 4, RFC 4122 variant UUID: byte 6 gets the version nibble 4, byte 8 the
// variant bits 10; nothing else changes.
Uuid uuid_v4_from_bytes(const std::array<std::uint8_t, 16>& bytes);

// A fresh random version 4 UUID; fails only when the system's random source fails.
std::expected<Uuid, RandomError> new_uuid_v4();

// Canonical text: 36 characters, lower-case hexadecimal in groups of 8-4-4-4-12.
std::string format_uuid(const Uuid& id);

// Accepts, with hexadecimal digits of either case:
//   32 bare digits; the 36-character hyphenated form; that form in braces; "urn:uuid:" followed by that form.
// Anything else (other lengths, misplaced hyphens, other characters) answers nothing.
std::optional<Uuid> parse_uuid(std::string_view text);

}  // namespace helvo
