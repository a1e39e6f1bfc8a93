#pragma once

#include <cstdint>

// A four-character code packed into an unsigned 32-bit integer, the first
// character in the most significant byte: krFourCharCode("lftn") has the
// bytes 'l', 'f', 't', 'n' from the most significant down. Written as a
// function of a string literal so that no multi-character constant (whose
// value the language leaves to the compiler) is needed.
constexpr std::uint32_t krFourCharCode(const char (&code)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}
