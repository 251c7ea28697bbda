#pragma once
// Everything the web-view framework is handed to run this application, built once at start-up.
#include "webview/app_config.hpp"

namespace lv::shell {

// Identity, the main window, the plugin grants, the content policy with the script hashes,
// and the embedded front end.
webview::AppContext build_app_context();

}  // namespace lv::shell
