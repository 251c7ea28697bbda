#pragma once
// A plugin of the web-view framework: a named set of operations that pages call as
// "plugin:<name>|<operation>", and optionally a script run in every page before its own.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/reply.hpp"

namespace lv::webview {

// What a plugin learns when the application starts.
struct PluginContext {
  std::filesystem::path data_dir;  // this application's own per-user data folder
  std::string app_name;            // the application's name, for the plugin's messages
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Script added to every page at document start, after the IPC's own script, which
  // defines the global `page_object` (window[page_object].invoke(command, args)).
  virtual std::string page_script(std::string_view /*page_object*/) const { return {}; }
  virtual Result<void> initialize(const PluginContext&) { return {}; }
  // Only called once the permission check passed.
  virtual Reply call(std::string_view operation, const Json& args) = 0;
  // The window's page has gone (reload, navigation): what it set up with the plugin goes with it.
  virtual void on_page_gone() {}
  // The application is about to end.
  virtual void on_exit() {}
};

// The string argument `key` of an operation, or the one form of its absence.
inline Result<std::string> string_argument(const Json& args, std::string_view key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return fail("missing string argument `" + std::string(key) + "`");
  return it->get<std::string>();
}

// A plugin operation's failure, answered to the page as the rejection of its call.
inline Reply reject(std::string message) { return Reply(std::unexpect, std::move(message)); }

// The rejection of a granted operation that this framework does not carry out.
inline Reply not_supported(std::string_view plugin, std::string_view operation) {
  return reject("plugin:" + std::string(plugin) + "|" + std::string(operation) +
                                  " is not supported by this shell");
}

}  // namespace lv::webview
