#pragma once
// The one handler of the native commands: their table, bound to the system and the application's
// identity. The window runs the rows on their lanes; lvctl calls them here.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "bridge/command_table.hpp"

namespace lv::bridge {

class Dispatcher {
 public:
  // Without a settings store every printer has the default settings and none can be set.
  Dispatcher(platform::Platform& platform, LogoRasterizer rasterize_logo, AppIdentity identity,
             printing::PrinterSettingsStore settings = {}, JobFollow follow_job = {});

  std::span<const NativeCommand> commands() const { return commands_; }

  // The reply to a call, or nothing when the name is none of ours (then nothing ran).
  std::optional<Reply> dispatch(std::string_view command, const Json& args) const;

 private:
  std::vector<NativeCommand> commands_;
};

}  // namespace lv::bridge
