#pragma once
// The framework's built-in plugins: application metadata, events, paths, the read-only window and
// web-view queries, and the granted groups this framework does not carry out (each answers "not supported").
#include <memory>
#include <vector>

#include "webview/app_config.hpp"
#include "webview/builtin/event_plugin.hpp"
#include "webview/builtin/path_plugin.hpp"
#include "webview/window_queries.hpp"
#include "webview/plugin.hpp"

namespace lv::webview {

// This framework's own version, reported by the application metadata plugin.
inline constexpr std::string_view framework_version = "0.1.0";

struct BuiltinPlugins {
  std::vector<std::unique_ptr<Plugin>> plugins;
  EventEmitter* events = nullptr;  // the event plugin among them, for the framework's own events
};

BuiltinPlugins builtin_plugins(const AppIdentity& identity, std::string_view page_object, WindowQueries& window,
                               WebViewControl& view, KnownFolders folders);

}  // namespace lv::webview
