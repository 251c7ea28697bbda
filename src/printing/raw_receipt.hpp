#pragma once
// A receipt delivered to a receipt printer as one raw spooler job.
#include <string_view>

#include "base/error.hpp"
#include "platform/spooler.hpp"
#include "printing/receipt_charset.hpp"

namespace lv::printing {

// Opens the printer, starts a raw document named document_name and one page, writes the whole
// encoded receipt in one call, and ends page, document and printer. A failing step ends the job
// after unwinding exactly what was started before it; its error is returned, as is the error of a
// document the spooler refuses at its end. A NUL in either name
// is refused before the spooler is touched, since the spooler would see the name cut short.
// The receipt is encoded in the printer's character set; the result is how many characters it
// could not hold.
Result<std::size_t> submit_raw_receipt(platform::Spooler& spooler, std::string_view printer_name,
                                       std::string_view document_name, std::string_view receipt_text,
                                       const ReceiptCharset& charset = {});

}  // namespace lv::printing
