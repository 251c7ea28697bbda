#pragma once
// The native commands, a row each: the name a page calls, the worker that runs it and its
// body. A print never waits for a picture: logo downloads have a worker of their own, printer
// listing and printing share another, and the application information, which never blocks, is
// answered at once. A new command is one row. Each call but the application information's is written
// to the log with its lane, time and outcome (command_log.hpp).
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_identity.hpp"
#include "base/native_command.hpp"
#include "platform/platform.hpp"
#include "printing/printer_settings_store.hpp"

namespace lv::bridge {

// The logo operation: an address in, the logo raster text or one line of failure out.
using LogoRasterizer = std::function<std::expected<std::string, std::string>(std::string_view url)>;

// Hands a job the spooler numbered to whoever follows it to its end (printing/job_follower.hpp).
using JobFollow = std::function<void(std::string printer_id, std::int64_t job_id)>;

// What the command bodies work with; the rows keep a copy, the platform by reference.
struct CommandServices {
  platform::Platform& platform;
  LogoRasterizer rasterize_logo;
  AppIdentity identity;
  // Without a settings store every printer has the default settings and none can be set.
  printing::PrinterSettingsStore settings;
  // Without it no job is followed (lvctl ends with its one call).
  JobFollow follow_job;
};

std::vector<NativeCommand> command_table(CommandServices services);

}  // namespace lv::bridge
