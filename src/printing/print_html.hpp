#pragma once
#include "platform/platform.hpp"
#include "printing/print_request.hpp"

namespace lv::printing {

// The body of the print command: writes the preview file, routes the job by printer class and
// reports every failure inside the reply.
PrintHtmlResponse print_html(const PrintHtmlRequest& request, platform::Platform& platform);

}  // namespace lv::printing
