#pragma once
// What an application gives the web-view framework to run, fixed before the event loop starts.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/app_identity.hpp"
#include "webview/permissions.hpp"

namespace lv::webview {

// The names by which pages and the engine reach the framework's IPC; the application chooses them.
struct IpcNames {
  std::string page_object;      // the global the page script defines: window[page_object].invoke(...)
  std::string message_handler;  // the engine's named channel for the calls, where it has one (WebKit)
};

struct LogicalSize {
  int width = 0;
  int height = 0;
};

// The one window. Logical pixels; the engine multiplies by the monitor's scale factor.
struct WindowSettings {
  std::string label;
  std::string title;
  std::string start_path;  // path of the start page on the application's own origin
  LogicalSize inner_size;
  LogicalSize min_inner_size;
  bool resizable = true;
  bool decorated = true;
};

// One file served on the application's own origin, uncompressed.
struct Asset {
  std::string bytes;
  std::string content_type;
};

// Resolves a URL path ("/", "/index.html", "/assets/x.js") to the file served for it.
using AssetResolver = std::function<std::optional<Asset>(std::string_view path)>;

// A square window icon: side x side pixels, four bytes (R, G, B, A) a pixel, rows top to bottom.
struct WindowIcon {
  int side = 0;
  std::span<const std::uint8_t> rgba;  // lives as long as the program (built in)
};

// Everything an application hands the framework to run: built once, never changed.
struct AppContext {
  AppIdentity identity;  // the identifier names the per-user data folder
  IpcNames ipc;
  WindowSettings window;
  PermissionTable permissions;
  std::string content_policy;  // sent with every HTML document
  AssetResolver assets;
  WindowIcon default_window_icon;  // no icon of our own when empty
  // Development builds only: the origin of a development server ("http://localhost:5173") that the
  // window loads its pages from instead of the built-in assets, and whose pages are admitted like
  // the application's own. Empty in every other build.
  std::string dev_server;
};

}  // namespace lv::webview
