#pragma once
// Cryptographically secure random bytes from the operating system.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace helvo {

struct RandomError {
    std::string message;  // Turkish, ready to show or log
};

// Fills `out` completely from the system generator (getrandom on Linux, BCryptGenRandom on Windows).
// Fails only when the generator itself fails; there is no fallback to a weaker source.
// Safe to call from any thread.
std::expected<void, RandomError> fill_random(std::span<std::uint8_t> out);

template <std::size_t N>
std::expected<std::array<std::uint8_t, N>, RandomError> random_bytes() {
    std::array<std::uint8_t, N> bytes{};
    if (auto filled = fill_random(bytes); !filled) return std::unexpected(filled.error());
    return bytes;
}

}  // namespace helvo
