#pragma once
#include <string>

#include "base/app_identity.hpp"
#include "platform/platform.hpp"

namespace lv::bridge {

struct AppInfo {
  std::string name;
  std::string version;
  std::string platform;
  std::string release_channel;
};

inline constexpr std::string_view release_channel_variable = "LUMENVALE_RELEASE_CHANNEL";

// Reads the release channel afresh at every call; never fails.
AppInfo app_info(const AppIdentity& app, platform::Platform& platform);

}  // namespace lv::bridge
