#pragma once
// The commands of the technician's printer settings, and what a receipt text will print as:
//   lv_get_printer_settings {"printer_ids":[...]}  -> each printer's settings, route and why
//                                                    (without the key: every printer with settings)
//   lv_set_printer_settings {"printer_id":..., "settings":{...}} -> the printer's new record
//   lv_preview_receipt {"text":..., "charset":"cp858"}  -> the text as the set will print it
#include <string_view>

#include "base/reply.hpp"
#include "printing/printer_settings_store.hpp"

namespace lv::bridge {

Reply get_printer_settings(const Json& args, const printing::PrinterSettingsStore& store);
Reply set_printer_settings(const Json& args, const printing::PrinterSettingsStore& store);
Reply preview_receipt(const Json& args);

// One printer's record: its settings, where they come from ("scope") and its route with why.
Json printer_settings_record(std::string_view printer_id, const printing::StoredSettings& stored);

}  // namespace lv::bridge
