#pragma once
// The public root certification authorities that HTTPS servers are verified against, in PEM
// form, built into the program (the Mozilla root list as Debian ships it).
#include <cstdint>
#include <span>

namespace lv::logo {

std::span<const std::uint8_t> ca_bundle();

}  // namespace lv::logo
