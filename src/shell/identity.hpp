#pragma once
// The application's identity, fixed when the program is built: its name, identifier and version
// are the project's (the top-level CMakeLists.txt), read through the generated build_identity.hpp.
#include "bridge/app_handle.hpp"
#include "shell/build_identity.hpp"
#include "webview/app_config.hpp"

namespace lv::shell {

using build::identifier;
using build::product_name;

// The identity the web-view framework is given.
webview::Identity identity();

// The same identity as the command bodies read it.
bridge::AppHandle app_handle();

// How the pages reach the framework: window.lumenvale.invoke(...), over WebKit's "lumenvale" channel.
webview::BridgeNames bridge_names();

}  // namespace lv::shell
