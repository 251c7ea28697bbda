#pragma once
// The application's identity as the web-view framework is given it.
#include "shell/app_identity.hpp"
#include "webview/app_config.hpp"

namespace lv::shell {

webview::Identity identity();

// How the pages reach the framework: window.lumenvale.invoke(...), over WebKit's "lumenvale" channel.
webview::BridgeNames bridge_names();

}  // namespace lv::shell
