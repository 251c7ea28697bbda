#pragma once
// The scripts every page of the window gets at document start, the same on every engine.
#include <string>
#include <string_view>
#include <vector>

#include "webview/app_config.hpp"
#include "webview/router.hpp"

namespace lv::webview {

// In order: the IPC script, window[names.page_object], over the engine's `post` function (see
// ipc_page_script), then each plugin's own script in the plugins' order.
std::vector<std::string> page_scripts(const IpcNames& names, std::string_view post, const Router& router);

}  // namespace lv::webview
