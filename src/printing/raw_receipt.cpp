#include "printing/raw_receipt.hpp"

#include "base/text.hpp"
#include "printing/escpos.hpp"

namespace lv::printing {

Result<void> submit_raw_receipt(platform::Spooler& spooler, std::string_view printer_name,
                                std::string_view document_name, std::string_view receipt_text) {
  if (auto clean = text::refuse_nul_bytes({printer_name, document_name}); !clean) return clean;

  if (auto opened = spooler.open_printer(printer_name); !opened) return opened;

  if (auto started = spooler.start_document(document_name); !started) {
    spooler.close_printer();
    return started;
  }

  if (auto page = spooler.start_page(); !page) {
    spooler.end_document();
    spooler.close_printer();
    return page;
  }

  // Encoded only once the page is open, and written whole: the printer gets one contiguous job.
  const Bytes payload = encode_receipt(receipt_text);
  auto written = spooler.write(payload);

  // Whatever the write did, everything started is ended; these results change nothing.
  spooler.end_page();
  spooler.end_document();
  spooler.close_printer();
  return written;
}

}  // namespace lv::printing
