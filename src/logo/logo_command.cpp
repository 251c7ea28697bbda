#include "logo/logo_command.hpp"

namespace lv::logo {

// Not built yet: every call is refused, plainly.
std::expected<std::string, std::string> rasterize_receipt_logo(std::string_view) {
  return std::unexpected(std::string("Logo rasterisation is not built yet."));
}

}  // namespace lv::logo
