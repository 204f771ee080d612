#pragma once
// Base64 (RFC 4648) in two forms:
//  - standard alphabet ("+", "/") with "=" fill, for keys, salts and file contents;
//  - URL-safe alphabet ("-", "_") without fill, for publisher keys.
// Decoding is strict: a text decodes only when it is exactly what encoding its bytes gives back, so every byte
// string has one text form. Refused: characters outside the alphabet (white space included), a length that no
// encoding has, missing or misplaced fill, and spare low bits of the last character that are not zero.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace helvo {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// On failure: a short English description of the first fault and where it sits, for error texts.
// The result vector is allocated once at its final size, so decoding a secret leaves no stray copies behind.
std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text);

std::string base64url_encode(std::span<const std::uint8_t> bytes);
std::expected<std::vector<std::uint8_t>, std::string> base64url_decode(std::string_view text);

}  // namespace helvo
