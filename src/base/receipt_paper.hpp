#pragma once
// The receipt printers' paper: a printed line of 80 mm paper is 576 dots (72 mm at 8 dots a
// millimetre). Text is centred on it and logos are centred across it.
#include <cstdint>

namespace lv {

inline constexpr std::uint32_t receipt_line_dots = 576;

}  // namespace lv
