#pragma once
// Starts a WebView2 environment on the system's installed runtime, through the SDK's loader
// library shipped beside the program.
#include <windows.h>

#include <filesystem>

#include "WebView2.h"
#include "base/error.hpp"

namespace lv::webview::webview2 {

// Asks for an environment whose user data lives in `data_dir`; `done` is called later on this
// thread's message loop. An Error, and no call of `done`, when the loader or the runtime is missing.
Result<void> create_environment(const std::filesystem::path& data_dir,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

}  // namespace lv::webview::webview2
