#pragma once
// The application's name, identifier and version, fixed when the program is built from the
// project's (the top-level CMakeLists.txt) through the generated build_identity.hpp, and where its
// log is. Header-only, so that lvctl, which has no window, reads them without the web-view framework.
#include <filesystem>
#include <string>

#include "base/app_identity.hpp"
#include "base/data_folder_entries.hpp"
#include "platform/files.hpp"
#include "platform/log.hpp"
#include "shell/build_identity.hpp"

namespace lv::shell {

using build::identifier;
using build::product_name;

// The one identity record, for the command bodies and the window alike.
inline AppIdentity app_identity() {
  return {.product_name = std::string(product_name),
          .version = {.major = build::version_major, .minor = build::version_minor, .patch = build::version_patch},
          .identifier = std::string(identifier)};
}

// The app's log: `logs/lumenvale.log` in the user's data folder for the app (lvctl reads it too).
inline constexpr std::string_view log_file_name = "lumenvale.log";

inline Result<std::filesystem::path> log_folder() {
  auto data = platform::user_data_dir();
  if (!data) return std::unexpected(std::move(data.error()));
  return *data / identifier / log_folder_entry;
}

}  // namespace lv::shell
