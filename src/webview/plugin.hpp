#pragma once
// A plugin of the web-view framework: a named set of operations that pages call as
// "plugin:<name>|<operation>", and optionally a script run in every page before its own.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/reply.hpp"

namespace lv::webview {

// What a plugin learns when the application starts.
struct PluginContext {
  std::filesystem::path data_dir;  // this application's own per-user data folder
  std::string app_name;            // the application's name, for the plugin's messages
  // Schedules a task on the main thread, from any thread: how a plugin's worker hands its replies
  // back. Empty where there is no event loop (a plugin then answers in place).
  std::function<void(std::function<void()>)> post_to_main;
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
  // The way the router calls: `done` is called on the main thread with the reply, now or later. A
  // plugin whose operations may block (files) answers later, from a worker of its own, in the
  // order of the calls.
  virtual void start_call(std::string_view operation, const Json& args, std::function<void(Reply)> done) {
    done(call(operation, args));
  }
  // The window's page has gone (reload, navigation): what it set up with the plugin goes with it.
  virtual void on_page_gone() {}
  // The application is about to end: what the plugin keeps is written by `deadline`. False when
  // its work was still running then and was abandoned (the process then ends without the usual
  // clean-up, which could pull what that work uses from under it).
  virtual bool on_exit(std::chrono::steady_clock::time_point /*deadline*/) { return true; }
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
