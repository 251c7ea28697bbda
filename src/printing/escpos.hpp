#pragma once
// Receipt text to the ESC/POS byte stream of a thermal receipt printer.
#include <string_view>

#include "base/bytes.hpp"
#include "printing/receipt_charset.hpp"

namespace lv::printing {

// Whether a line (without its line end) is one ESC/POS marker, printed as its block, not as text.
bool is_marker_line(std::string_view line);

// Pure: preamble, one printed line per text line (marker lines replaced by their blocks),
// trailer with feed and cut. Never fails.
Bytes encode_receipt(std::string_view text);

struct EncodedReceipt {
  Bytes bytes;
  std::size_t replaced = 0;  // characters the set could not hold, each sent as "?"
};

// The same with a character set: its selection command right after the preamble, and each text
// line converted into it. Marker lines keep their bytes. "As sent" gives encode_receipt's bytes.
EncodedReceipt encode_receipt(std::string_view text, const ReceiptCharset& charset);

}  // namespace lv::printing
