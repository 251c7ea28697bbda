#include "printing/escpos.hpp"

namespace lv::printing {

// Not built yet: the encoder comes with its own change.
Bytes encode_receipt(std::string_view) { return {}; }

}  // namespace lv::printing
