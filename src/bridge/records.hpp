#pragma once
// The records that cross the command bridge, to and from JSON.
#include "base/error.hpp"
#include "base/reply.hpp"
#include "bridge/app_info.hpp"
#include "printing/job_follower.hpp"
#include "printing/print_request.hpp"
#include "printing/printer_list.hpp"

namespace lv::bridge {

// Every key is written, absent optional values as null, in the records' own key order; the one
// exception is a print reply's "replaced_characters", written only when a receipt was converted.
Json to_json(const AppInfo& info);
Json to_json(const printing::PrinterInfo& printer);
Json to_json(const printing::PrintHtmlResponse& response);
// The payload of a "print-job" event.
Json to_json(const printing::JobEvent& event);

// Required keys must be present with their types; "width_mm" must be a whole JSON number from
// 0 to 65535 without fraction or exponent; keys that are not ours are ignored.
Result<printing::PrintHtmlRequest> decode_print_request(const Json& value);

}  // namespace lv::bridge
