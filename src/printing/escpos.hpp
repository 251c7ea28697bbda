#pragma once
// Receipt text to the ESC/POS byte stream of a thermal receipt printer.
#include <string_view>

#include "base/bytes.hpp"

namespace lv::printing {

// Pure: preamble, one printed line per text line (marker lines replaced by their blocks),
// trailer with feed and cut. Never fails.
Bytes encode_receipt(std::string_view text);

}  // namespace lv::printing
