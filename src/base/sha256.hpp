#pragma once
// SHA-256 (FIPS 180-4): names files after text that must never form a path, and checks that a
// file reads back as it was written.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lv {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> data);

// The digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view data);

}  // namespace lv
