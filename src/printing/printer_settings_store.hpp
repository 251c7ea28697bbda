#pragma once
// Where the printer settings are kept: one file for every user of the machine, and a file of the
// user's own that is written only when the machine-wide one cannot be, and read over it.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/platform.hpp"
#include "printing/printer_settings.hpp"

namespace lv::printing {

inline constexpr std::string_view settings_file_name = "printer-settings.json";

// The folders of the two files; an empty path stands for no file.
struct SettingsFolders {
  std::filesystem::path machine;
  std::filesystem::path user;
};

// Where a printer's settings come from.
enum class SettingsScope { defaults, machine, user };

// "default", "machine", "user".
std::string_view scope_name(SettingsScope scope);

struct StoredSettings {
  PrinterSettings settings;
  SettingsScope scope = SettingsScope::defaults;
};

struct SavedSettings {
  SettingsScope scope = SettingsScope::machine;     // the file they went to
  std::optional<std::string> machine_failure;      // why not the machine-wide one, when they did not
};

class PrinterSettingsStore {
 public:
  // No files: every printer has the defaults and nothing can be set.
  PrinterSettingsStore() = default;
  explicit PrinterSettingsStore(SettingsFolders folders) : folders_(std::move(folders)) {}

  const SettingsFolders& folders() const { return folders_; }

  // One printer's settings; the defaults when neither file names it. A file that cannot be read
  // or is not a valid settings file is an error that names it.
  Result<StoredSettings> get(std::string_view printer_id) const;

  // Every printer either file names.
  Result<std::map<std::string, StoredSettings, std::less<>>> all() const;

  // Writes one printer's settings (the defaults remove its entry) to the machine-wide file, and
  // takes its entry out of the user's file; when the machine-wide file cannot be written, to the
  // user's file instead. Each file is replaced whole, atomically. A file that is not a valid
  // settings file is never written over: that is an error naming it.
  Result<SavedSettings> set(std::string_view printer_id, const PrinterSettings& settings) const;

 private:
  SettingsFolders folders_;
};

// This machine's folders: the machine-wide one is $LUMENVALE_MACHINE_SETTINGS_DIR when that is an
// absolute path (for tests and unusual installs), else the system's folder for the app's shared
// data; the user's own is the app's folder in the user's data folder.
SettingsFolders system_settings_folders(platform::Platform& platform, std::string_view app_name,
                                        std::string_view app_identifier);

}  // namespace lv::printing
