#include "bridge/app_info.hpp"

namespace lv::bridge {

std::string to_string(const SemanticVersion& v) {
  std::string text = std::to_string(v.major) + '.' + std::to_string(v.minor) + '.' + std::to_string(v.patch);
  if (!v.pre_release.empty()) text += '-' + v.pre_release;
  if (!v.build.empty()) text += '+' + v.build;
  return text;
}

AppInfo app_info(const AppHandle& app, platform::Platform& platform) {
  // Kept exactly as set: blanks, capitals and the empty value included.
  std::string channel = platform.environment_variable(release_channel_variable).value_or("production");
  return {.name = app.product_name,
          .version = to_string(app.version),
          .platform = std::string(platform.name()),
          .release_channel = std::move(channel)};
}

}  // namespace lv::bridge
