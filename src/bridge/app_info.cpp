#include "bridge/app_info.hpp"

namespace lv::bridge {

AppInfo app_info(const AppIdentity& app, platform::Platform& platform) {
  // Kept exactly as set: blanks, capitals and the empty value included.
  std::string channel = platform.environment_variable(release_channel_variable).value_or("production");
  return {.name = app.product_name,
          .version = to_string(app.version),
          .platform = std::string(platform::os_name(platform.os())),
          .release_channel = std::move(channel)};
}

}  // namespace lv::bridge
