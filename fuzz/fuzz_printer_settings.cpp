// A printer settings file as the app finds it on disk: it is read only when it is the exact form,
// every printer it yields has a valid id and allowed values, and what is read writes back to a
// file that reads the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "printing/printer_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lv::printing;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = parse_settings_file(text);
  if (!read) {
    LV_FUZZ_CHECK(!read.error().text.empty());
    return 0;
  }
  LV_FUZZ_CHECK(read->size() <= max_printers);
  for (const auto& [id, settings] : *read) {
    LV_FUZZ_CHECK(check_printer_id(id).has_value());
    LV_FUZZ_CHECK(settings.width_mm == 58 || settings.width_mm == 80);
    LV_FUZZ_CHECK(code_page_of(settings.charset.set) || settings.charset.table_number == 0);
  }
  const auto again = parse_settings_file(settings_file_text(*read));
  LV_FUZZ_CHECK(again.has_value() && *again == *read);
  return 0;
}
