#include "printing/escpos.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "base/receipt_paper.hpp"
#include "base/text.hpp"

namespace lv::printing {

namespace {

// ESC @ (initialise), GS L 0 (left margin 0), GS W 576 (print area width in dots).
constexpr std::array<std::uint8_t, 10> preamble{0x1B, 0x40, 0x1D, 0x4C, 0x00, 0x00, 0x1D, 0x57, 0x40, 0x02};
// Three line ends, then GS V 66 0: feed and cut partially.
constexpr std::array<std::uint8_t, 10> trailer{0x0D, 0x0A, 0x0D, 0x0A, 0x0D, 0x0A, 0x1D, 0x56, 0x42, 0x00};
constexpr std::array<std::uint8_t, 2> line_end{0x0D, 0x0A};

// A longer payload cannot be stated in its command's length field (one byte holds "{B" and a
// CODE128 payload, 16 bits hold a QR payload + 3). Sent with a length that lies, it would print
// garbage or swallow the lines after it, so such a marker line is printed as text instead.
constexpr std::size_t max_code128_payload = 255 - 2;
constexpr std::size_t max_qr_payload = 0xFFFF - 3;

void append(Bytes& out, std::string_view bytes) {
  const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
  out.insert(out.end(), first, first + bytes.size());
}

template <std::size_t N>
void append(Bytes& out, const std::array<std::uint8_t, N>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); }

std::uint8_t low_byte(std::size_t v) { return static_cast<std::uint8_t>(v & 0xFFU); }
std::uint8_t high_byte(std::size_t v) { return static_cast<std::uint8_t>((v >> 8) & 0xFFU); }

// Written as arithmetic without branches or tables, so the compiler checks and decodes many
// digits at a time: a logo runs to thousands of them.
bool is_hex_digit(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (static_cast<unsigned char>(u - '0') < 10) | (static_cast<unsigned char>((u | 0x20U) - 'a') < 6);
}

// For a hexadecimal digit only: '0'-'9' hold their value in the low four bits, 'a'-'f' and
// 'A'-'F' hold 1-6 there and have bit 6 set.
unsigned hex_digit_value(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u & 0x0FU) + 9 * (u >> 6);
}

bool is_hex_payload(std::string_view payload) {
  if (payload.size() % 2 != 0) return false;
  unsigned char non_digits = 0;
  for (char c : payload) non_digits |= static_cast<unsigned char>(!is_hex_digit(c));
  return non_digits == 0;
}

bool is_printable_ascii(std::string_view payload) {
  return std::ranges::all_of(payload, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool is_qr_payload(std::string_view payload) {
  return !payload.empty() && payload.size() <= max_qr_payload && is_printable_ascii(payload);
}

bool is_code128_payload(std::string_view payload) {
  return !payload.empty() && payload.size() <= max_code128_payload && is_printable_ascii(payload);
}

void append_raw_bytes(Bytes& out, std::string_view hex) {
  const std::size_t old_size = out.size();
  out.resize(old_size + hex.size() / 2);
  std::uint8_t* const bytes = out.data() + old_size;
  for (std::size_t i = 0; i < hex.size() / 2; ++i)
    bytes[i] = static_cast<std::uint8_t>((hex_digit_value(hex[2 * i]) << 4) | hex_digit_value(hex[2 * i + 1]));
}

void append_qr_block(Bytes& out, std::string_view data) {
  const std::size_t store_length = data.size() + 3;
  append(out, {0x1B, 0x61, 0x01,                                      // centre
               0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00,  // model 2
               0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x06,        // module size 6
               0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, 0x30,        // error correction L
               0x1D, 0x28, 0x6B, low_byte(store_length), high_byte(store_length), 0x31, 0x50, 0x30});
  append(out, data);
  append(out, {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30,  // print the symbol
               0x0D, 0x0A,                                      // line end
               0x1B, 0x61, 0x00});                              // left again
}

void append_code128_block(Bytes& out, std::string_view data) {
  const std::size_t length = data.size() + 2;  // "{B" selects code set B
  // The width estimate counts two dots a module, though the block sets a module width of one.
  const std::size_t estimated_width = 2 * (11 * length + 35);
  const std::size_t margin = estimated_width <= receipt_line_dots ? (receipt_line_dots - estimated_width) / 2 : 0;
  append(out, {0x1D, 0x4C, low_byte(margin), high_byte(margin),  // left margin
               0x1D, 0x48, 0x00,                                 // no human-readable text
               0x1D, 0x68, 0x64,                                 // bar height 100
               0x1D, 0x77, 0x01,                                 // module width 1
               0x1D, 0x6B, 0x49, low_byte(length), '{', 'B'});
  append(out, data);
  append(out, {0x0D, 0x0A,                 // line end
               0x1D, 0x4C, 0x00, 0x00});  // left margin 0 again
}

// The receipt marker syntax: a whole trimmed line of prefix, payload and a closing "]]". The
// payload is everything in between, so it may hold "]]" itself. Tried in this order.
struct Marker {
  std::string_view prefix;
  bool (*payload_fits)(std::string_view payload);
  void (*append_block)(Bytes& out, std::string_view payload);
};

constexpr std::string_view marker_close = "]]";
constexpr std::array<Marker, 3> markers{{
    {"[[LV_ESC_POS_BYTES_HEX:", is_hex_payload, append_raw_bytes},
    {"[[LV_ESC_POS_QR:", is_qr_payload, append_qr_block},
    {"[[LV_ESC_POS_CODE128:", is_code128_payload, append_code128_block},
}};

// Only a line that starts with '[' or with white space can hold a marker, so most lines are
// ruled out by their first byte before any decoding.
bool may_hold_marker(std::string_view line) {
  if (line.empty()) return false;
  const auto first = static_cast<unsigned char>(line.front());
  return first == '[' || first >= 0x80 || text::is_white_space(first);
}

struct FoundMarker {
  const Marker* marker;
  std::string_view payload;
};

// The marker the line holds, if any.
std::optional<FoundMarker> find_marker(std::string_view line) {
  if (!may_hold_marker(line)) return std::nullopt;
  const std::string_view trimmed = text::trim_white_space(line);
  for (const Marker& marker : markers) {
    if (trimmed.size() < marker.prefix.size() + marker_close.size() || !trimmed.starts_with(marker.prefix) ||
        !trimmed.ends_with(marker_close))
      continue;
    const std::string_view payload =
        trimmed.substr(marker.prefix.size(), trimmed.size() - marker.prefix.size() - marker_close.size());
    if (marker.payload_fits(payload)) return FoundMarker{&marker, payload};
  }
  return std::nullopt;
}

// Appends the block of the marker the line holds; false when it holds none.
bool append_marker_block(Bytes& out, std::string_view line) {
  const auto found = find_marker(line);
  if (!found) return false;
  found->marker->append_block(out, found->payload);
  return true;
}

// A marker line keeps its bytes whatever the character set; a text line is converted into it.
std::size_t append_line(Bytes& out, std::string_view line, CharacterSet set) {
  if (append_marker_block(out, line)) return 0;
  const std::size_t replaced = append_converted(out, line, set);
  append(out, line_end);
  return replaced;
}

// Finds the next CR or LF at or after a position. The position of each is remembered, so a text
// of lone CRs does not rescan its whole rest for an LF on every line.
class LineBreakFinder {
 public:
  explicit LineBreakFinder(std::string_view text) : text_(text), cr_(find('\r', 0)), lf_(find('\n', 0)) {}

  std::size_t next(std::size_t from) {
    if (cr_ < from) cr_ = find('\r', from);
    if (lf_ < from) lf_ = find('\n', from);
    return std::min(cr_, lf_);
  }

 private:
  std::size_t find(char c, std::size_t from) const {
    if (from >= text_.size()) return text_.size();
    const void* hit = std::memchr(text_.data() + from, c, text_.size() - from);
    return hit == nullptr ? text_.size() : static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
  }

  std::string_view text_;
  std::size_t cr_;
  std::size_t lf_;
};

}  // namespace

bool is_marker_line(std::string_view line) { return find_marker(line).has_value(); }

Bytes encode_receipt(std::string_view text) { return encode_receipt(text, ReceiptCharset{}).bytes; }

EncodedReceipt encode_receipt(std::string_view text, const ReceiptCharset& charset) {
  EncodedReceipt encoded;
  Bytes& out = encoded.bytes;
  out.reserve(text.size() + 12);
  // assign, not insert: GCC 12 at -O3 falsely warns of an overflow on the first insert here.
  out.assign(preamble.begin(), preamble.end());
  append_selection(out, charset);

  // CR LF and a lone CR both end a line, as LF does; text after the last line end is a line
  // only when it is not empty.
  LineBreakFinder breaks(text);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = breaks.next(start);
    encoded.replaced += append_line(out, text.substr(start, end - start), charset.set);
    if (end == text.size()) break;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }

  append(out, trailer);
  return encoded;
}

}  // namespace lv::printing
