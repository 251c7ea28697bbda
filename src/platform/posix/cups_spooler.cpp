#include "platform/posix/cups_spooler.hpp"

namespace lv::platform::posix {

namespace {

// Raw jobs are not built yet on Linux: every job fails at the first step, saying so.
class UnbuiltSpooler final : public Spooler {
 public:
  Result<void> open_printer(std::string_view) override { return fail("raw printing is not built yet"); }
  Result<void> start_document(std::string_view, std::string_view) override { return fail("raw printing is not built yet"); }
  Result<void> start_page() override { return fail("raw printing is not built yet"); }
  Result<void> write(std::span<const std::uint8_t>) override { return fail("raw printing is not built yet"); }
  void end_page() override {}
  void end_document() override {}
  void close_printer() override {}
};

}  // namespace

std::unique_ptr<Spooler> make_cups_spooler() { return std::make_unique<UnbuiltSpooler>(); }

}  // namespace lv::platform::posix
