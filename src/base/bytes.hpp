#pragma once
#include <cstdint>
#include <vector>

namespace lv {
// Raw bytes as they go to a printer or come off the network.
using Bytes = std::vector<std::uint8_t>;
}  // namespace lv
