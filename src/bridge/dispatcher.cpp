/*
 * Builds the command table once, at construction, and answers a call by finding its row by name
 * and running the body right there, on the caller's thread.
 */
#include "bridge/dispatcher.hpp"

namespace lv::bridge {

Dispatcher::Dispatcher(platform::Platform& platform, LogoRasterizer rasterize_logo, AppIdentity identity,
                       printing::PrinterSettingsStore settings, JobFollow follow_job)
    : commands_(command_table({.platform = platform,
                               .rasterize_logo = std::move(rasterize_logo),
                               .identity = std::move(identity),
                               .settings = std::move(settings),
                               .follow_job = std::move(follow_job)})) {}

std::optional<Reply> Dispatcher::dispatch(std::string_view command, const Json& args) const {
  const NativeCommand* row = find_command(commands_, command);
  // An unknown name gives nullopt, which a caller can tell from a Reply that holds a rejection.
  if (row == nullptr) return std::nullopt;
  return row->body(args);
}

}  // namespace lv::bridge
