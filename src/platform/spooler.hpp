#pragma once
// One raw print job, step by step, as the print spooler takes it. Each step that can fail
// returns the failure's text, read right after the failing call.
#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.hpp"

namespace lv::platform {

class Spooler {
 public:
  virtual ~Spooler() = default;
  virtual Result<void> open_printer(std::string_view printer_name) = 0;
  virtual Result<void> start_document(std::string_view document_name, std::string_view data_type) = 0;
  virtual Result<void> start_page() = 0;
  // Fails also when fewer bytes than given were written.
  virtual Result<void> write(std::span<const std::uint8_t> bytes) = 0;
  virtual void end_page() = 0;
  virtual void end_document() = 0;
  virtual void close_printer() = 0;
};

}  // namespace lv::platform
