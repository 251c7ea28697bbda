#pragma once
// Drops on the WebView2 view reach the page first: the drop page script (drop_events.hpp) cancels
// the runtime's own handling and posts each phase with the dropped File objects, whose paths only
// the runtime can tell.
#include <windows.h>

#include <string>
#include <vector>

#include "WebView2.h"

namespace lv::webview::webview2 {

// The script expression of the drop page script's post function over the page's message port.
std::string drop_post_function();

// The paths of the files posted with a web message (ICoreWebView2File objects among its additional
// objects); other objects, and files without a path, are left out.
std::vector<std::string> posted_file_paths(ICoreWebView2WebMessageReceivedEventArgs* args);

}  // namespace lv::webview::webview2
