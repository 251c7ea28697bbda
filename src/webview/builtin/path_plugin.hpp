#pragma once
// Path operations for pages: well-known folders and plain path arithmetic, done lexically
// (nothing is read from the disk).
#include <filesystem>
#include <memory>

#include "webview/app_config.hpp"
#include "webview/plugin.hpp"

namespace lv::webview {

struct KnownFolders {
  std::filesystem::path home;
  std::filesystem::path data;      // the user's data folder
  std::filesystem::path app_data;  // this application's folder inside it
  std::filesystem::path temp;
};

std::unique_ptr<Plugin> path_plugin(KnownFolders folders);

}  // namespace lv::webview
