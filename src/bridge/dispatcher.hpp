#pragma once
// The one handler of the four native commands.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/app_handle.hpp"
#include "bridge/records.hpp"
#include "platform/platform.hpp"
#include "printing/printer_settings_store.hpp"

namespace lv::bridge {

// The logo operation: an address in, the logo raster text or one line of failure out.
using LogoRasterizer = std::function<std::expected<std::string, std::string>(std::string_view url)>;

class Dispatcher {
 public:
  // Without a settings store every printer has the default settings and none can be set.
  Dispatcher(platform::Platform& platform, LogoRasterizer rasterize_logo, printing::PrinterSettingsStore settings = {});

  // The reply to a call, or nothing when the name is none of ours (then nothing ran).
  std::optional<Reply> dispatch(std::string_view command, const Json& args, const AppHandle& app) const;

  // The shell's form: false when the name is not handled; otherwise the call has been answered
  // through the responder before this returns.
  bool operator()(std::string_view command, const Json& args, const AppHandle& app, const Responder& responder) const;

 private:
  platform::Platform& platform_;
  LogoRasterizer rasterize_logo_;
  printing::PrinterSettingsStore settings_;
};

}  // namespace lv::bridge
