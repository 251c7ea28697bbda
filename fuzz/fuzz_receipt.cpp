// The receipt encoder over arbitrary text: the same text gives the same bytes, and the output read
// back line by line holds each text line, or for a marker line its block, whose QR and CODE128
// length fields agree with the payload that follows them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "fuzz_check.hpp"
#include "printing/escpos.hpp"

namespace {

using Span = std::span<const std::uint8_t>;

constexpr std::uint8_t preamble[] = {0x1B, 0x40, 0x1D, 0x4C, 0x00, 0x00, 0x1D, 0x57, 0x40, 0x02};
constexpr std::uint8_t trailer[] = {0x0D, 0x0A, 0x0D, 0x0A, 0x0D, 0x0A, 0x1D, 0x56, 0x42, 0x00};
constexpr std::uint8_t line_end[] = {0x0D, 0x0A};
constexpr std::uint8_t qr_head[] = {0x1B, 0x61, 0x01, 0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00,
                                    0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x06, 0x1D, 0x28, 0x6B, 0x03,
                                    0x00, 0x31, 0x45, 0x30, 0x1D, 0x28, 0x6B};
constexpr std::uint8_t qr_store[] = {0x31, 0x50, 0x30};
constexpr std::uint8_t qr_tail[] = {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30, 0x0D, 0x0A, 0x1B, 0x61, 0x00};
constexpr std::uint8_t code128_setup[] = {0x1D, 0x48, 0x00, 0x1D, 0x68, 0x64, 0x1D, 0x77, 0x01, 0x1D, 0x6B, 0x49};
constexpr std::uint8_t code128_tail[] = {0x0D, 0x0A, 0x1D, 0x4C, 0x00, 0x00};

// The encoder's output, read from the front.
class Reader {
 public:
  explicit Reader(Span bytes) : rest_(bytes) {}

  bool take(Span expected) {
    if (rest_.size() < expected.size() || !std::equal(expected.begin(), expected.end(), rest_.begin())) return false;
    rest_ = rest_.subspan(expected.size());
    return true;
  }
  bool take(std::string_view expected) {
    return take(Span(reinterpret_cast<const std::uint8_t*>(expected.data()), expected.size()));
  }
  // A little-endian length field of `width` bytes; nothing when the output ends first.
  bool field(std::size_t width, std::size_t& value) {
    if (rest_.size() < width) return false;
    value = 0;
    for (std::size_t i = width; i-- > 0;) value = value << 8 | rest_[i];
    rest_ = rest_.subspan(width);
    return true;
  }
  bool empty() const { return rest_.empty(); }

 private:
  Span rest_;
};

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.push_back(text.substr(start, end - start));
    if (end == text.size()) break;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// The payload of a line that is the marker's prefix, anything, and "]]" once trimmed.
std::optional<std::string_view> marker_payload(std::string_view line, std::string_view prefix) {
  const std::string_view trimmed = lv::text::trim_white_space(line);
  if (trimmed.size() < prefix.size() + 2 || !trimmed.starts_with(prefix) || !trimmed.ends_with("]]"))
    return std::nullopt;
  return trimmed.substr(prefix.size(), trimmed.size() - prefix.size() - 2);
}

bool printable(std::string_view payload) {
  return std::ranges::all_of(payload, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// A QR block whose stored length is its payload's size + 3, the payload being the marker's.
bool take_qr(Reader& out, std::string_view payload) {
  std::size_t stored = 0;
  if (!out.take(qr_head) || !out.field(2, stored)) return false;
  LV_FUZZ_CHECK(stored == payload.size() + 3);
  LV_FUZZ_CHECK(out.take(qr_store) && out.take(payload) && out.take(qr_tail));
  return true;
}

// A CODE128 block whose length byte counts "{B" and the marker's payload.
bool take_code128(Reader& out, std::string_view payload) {
  std::size_t margin = 0;
  std::size_t length = 0;
  if (!out.take(std::string_view("\x1D\x4C", 2)) || !out.field(2, margin) || !out.take(code128_setup)) return false;
  LV_FUZZ_CHECK(margin < 576);
  LV_FUZZ_CHECK(out.field(1, length) && length == payload.size() + 2);
  LV_FUZZ_CHECK(out.take("{B") && out.take(payload) && out.take(code128_tail));
  return true;
}

void take_line(Reader& out, std::string_view line) {
  if (const auto qr = marker_payload(line, "[[LV_ESC_POS_QR:")) {
    if (take_qr(out, *qr)) return;
    // Printed as text only when the payload cannot be a QR block's.
    LV_FUZZ_CHECK(qr->empty() || qr->size() > 0xFFFF - 3 || !printable(*qr));
  }
  if (const auto code = marker_payload(line, "[[LV_ESC_POS_CODE128:")) {
    if (take_code128(out, *code)) return;
    LV_FUZZ_CHECK(code->empty() || code->size() > 255 - 2 || !printable(*code));
  }
  // Raw bytes: an even run of hexadecimal digits (none at all too), decoded.
  const auto hex = marker_payload(line, "[[LV_ESC_POS_BYTES_HEX:");
  if (hex && hex->size() % 2 == 0 && std::ranges::all_of(*hex, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      })) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex->size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex->substr(i, 2)), nullptr, 16)));
    LV_FUZZ_CHECK(out.take(bytes));
    return;
  }
  LV_FUZZ_CHECK(out.take(line) && out.take(line_end));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const lv::Bytes encoded = lv::printing::encode_receipt(text);
  LV_FUZZ_CHECK(lv::printing::encode_receipt(text) == encoded);

  Reader out(encoded);
  LV_FUZZ_CHECK(out.take(preamble));
  for (const std::string_view line : lines_of(text)) take_line(out, line);
  LV_FUZZ_CHECK(out.take(trailer) && out.empty());
  return 0;
}
