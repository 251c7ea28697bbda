/*
 * Measures encoding receipt text to printer bytes and sorting printer names into classes. The
 * encoder gets one large synthetic text, built once before its timed loop, and reports input bytes
 * a second. The classifier goes through a fixed list of names and reports names a second. The two
 * share no state.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "printing/escpos.hpp"
#include "printing/printer_class.hpp"

namespace {

// About 1 MiB of receipt text: item lines with aligned prices, blank lines and rules, and
// after every receipt a QR code, a CODE128 barcode and now and then a raw-bytes logo.
std::string receipt_text() {
  constexpr std::array<std::string_view, 8> items{
      "2 x Espresso                      5.80", "1 x Croissant aux amandes         3.20",
      "Cappuccino (oat milk)             4.10", "  Extra shot                      0.60",
      "3 x Mineral water 0.5 l           6.00", "Club sandwich                    8.90",
      "Gr\xC3\xBC\xC3\x9F" "e aus der K\xC3\xBC" "che          2.50", "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC 3,40"};
  // The header's 4800 and 3000 are 72 and 48, low byte first, so the fill must be 72 * 48 bytes at
  // two hex digits each, 6912 digits.
  const std::string logo = "[[LV_ESC_POS_BYTES_HEX:1d763000480030" + std::string(2 * 72 * 48, 'f') + "]]\r\n";
  std::string text;
  std::size_t receipt = 0;
  // Checked only between receipts, so the text ends with a whole receipt and runs a little past 1
  // MiB.
  while (text.size() < (std::size_t{1} << 20)) {
    if (receipt % 8 == 0) text += logo;
    text += "        Lumenvale Coffee House\r\n          Main Street 12\r\n\r\n";
    for (std::size_t i = 0; i < 24; ++i) {
      // Receipt 1 starts at item 1 and wraps after item 7; 24 lines use each of the eight items
      // three times.
      text += items[(receipt + i) % items.size()];
      text += "\r\n";
    }
    text += "--------------------------------------\r\nTOTAL                            42.00\r\n\r\n";
    text += "  [[LV_ESC_POS_QR:https://pos.lumenvale.example/r/" + std::to_string(100000 + receipt) + "]]\r\n";
    text += "[[LV_ESC_POS_CODE128:R-" + std::to_string(100000 + receipt) + "]]\r\n";
    text += "\r\n      Thank you for your visit!\r\n";
    ++receipt;
  }
  return text;
}

void BM_EncodeReceipt(benchmark::State& state) {
  const std::string text = receipt_text();
  for (auto _ : state) {
    lv::Bytes out = lv::printing::encode_receipt(text);
    benchmark::DoNotOptimize(out.data());
    // Together with the escaped pointer above, this keeps the compiler from dropping the writes to
    // the output buffer.
    benchmark::ClobberMemory();
  }
  // Counts the text read, not the bytes produced, so the rate stays comparable when the encoding
  // changes length.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_EncodeReceipt);

constexpr std::array<std::string_view, 16> printer_names{
    "preview-pdf",
    "EPSON TM-T20III Receipt",
    "Microsoft Print to PDF",
    "Microsoft XPS Document Writer",
    "Brother HL-L2350DW series",
    "HP LaserJet Pro M404-M405 PCL 6",
    "Star TSP143IIIU",
    "POS-80C",
    "XP-58 (copy 1)",
    "OneNote (Desktop)",
    "Canon G3010 series",
    "Fax",
    "BIXOLON SRP-350plusIII",
    "Kyocera ECOSYS P2040dn KX",
    "Citizen CT-S310II",
    "\\\\office-server\\Ricoh MP C3004 Kitchen",
};

void BM_ClassifyPrinter(benchmark::State& state) {
  for (auto _ : state) {
    for (std::string_view name : printer_names) benchmark::DoNotOptimize(lv::printing::classify_printer(name));
  }
  // One iteration classifies all 16 names, so the rate is per name while the reported time is per
  // pass.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(printer_names.size()));
}
BENCHMARK(BM_ClassifyPrinter);

}  // namespace
