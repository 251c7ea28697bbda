#include "printing/raw_receipt.hpp"

#include "base/text.hpp"
#include "printing/escpos.hpp"

namespace lv::printing {

Result<std::size_t> submit_raw_receipt(platform::Spooler& spooler, std::string_view printer_name,
                                       std::string_view document_name, std::string_view receipt_text,
                                       const ReceiptCharset& charset) {
  if (auto clean = text::refuse_nul_bytes({printer_name, document_name}); !clean) return std::unexpected(clean.error());

  if (auto opened = spooler.open_printer(printer_name); !opened) return std::unexpected(opened.error());

  if (auto started = spooler.start_document(document_name); !started) {
    spooler.close_printer();
    return std::unexpected(started.error());
  }

  if (auto page = spooler.start_page(); !page) {
    (void)spooler.end_document();  // the page's error is the one that counts
    spooler.close_printer();
    return std::unexpected(page.error());
  }

  // Encoded only once the page is open, and written whole: the printer gets one contiguous job.
  const EncodedReceipt payload = encode_receipt(receipt_text, charset);
  auto written = spooler.write(payload.bytes);

  // Whatever the write did, everything started is ended. A document refused at its end was not
  // taken, though every byte was written: its error counts after the write's.
  spooler.end_page();
  auto ended = spooler.end_document();
  spooler.close_printer();
  if (!written) return std::unexpected(written.error());
  if (!ended) return std::unexpected(ended.error());
  return payload.replaced;
}

}  // namespace lv::printing
