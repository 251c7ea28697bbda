#include "printing/print_html.hpp"

namespace lv::printing {

// Not built yet: every job answers so, plainly.
PrintHtmlResponse print_html(const PrintHtmlRequest&, platform::Platform&) {
  return {.ok = false, .error_message = "Printing is not built yet.", .native_job_id = std::nullopt};
}

}  // namespace lv::printing
