/*
 * Keeps printer settings in two JSON files, one for the whole machine and one for the user, and
 * presents them as a single set. Reading loads both files and lays the user's entries over the
 * machine's. Saving loads both as well, tries the machine-wide file first and turns to the user's
 * only when that write fails. The store itself holds nothing but the two folder paths, so each
 * call works from what is on disk at that moment.
 */
#include "printing/printer_settings_store.hpp"

#include "platform/files.hpp"

namespace lv::printing {

namespace {

namespace fs = std::filesystem;

using Map = PrinterSettingsMap;

std::string file_text_name(const fs::path& folder) { return platform::path_text(folder / settings_file_name); }

// The file's printers; none when the folder is not set or the file does not exist.
Result<Map> read_map(const fs::path& folder) {
  if (folder.empty()) return Map{};
  auto content = platform::read_file_below(folder, fs::path(settings_file_name));
  if (!content) return fail("the printer settings in " + file_text_name(folder) + " cannot be read: " + content.error().text);
  // An empty optional means the file does not exist, which is different from the read error above.
  // Only a missing file counts as no settings, so an unreadable one is never taken for empty and
  // then replaced.
  if (!*content) return Map{};
  auto map = parse_settings_file(**content);
  if (!map)
    return fail("the printer settings in " + file_text_name(folder) + " are not valid (" + map.error().text +
                "): correct the file or delete it");
  return map;
}

Result<void> write_map(const fs::path& folder, const Map& map, platform::Readers readers) {
  // Reading without a folder gives an empty map, but writing without one must fail, or set() would
  // report settings as saved that went nowhere.
  if (folder.empty()) return fail("no folder is set for this file");
  if (auto written = platform::replace_file_below(folder, fs::path(settings_file_name), settings_file_text(map), readers);
      !written)
    return fail(file_text_name(folder) + " cannot be written: " + written.error().text);
  return {};
}

// The defaults are kept as no entry, unless an entry must stand over one of the machine-wide file.
void put(Map& map, std::string_view id, const PrinterSettings& settings, bool keep_defaults) {
  // Example: the machine-wide file gives a printer 58 mm and cannot be written. A reset then
  // stores an explicit 80 mm entry in the user's file; with no entry there, the 58 mm would show
  // through again.
  if (settings == PrinterSettings{} && !keep_defaults) {
    if (const auto it = map.find(id); it != map.end()) map.erase(it);
    return;
  }
  map.insert_or_assign(std::string(id), settings);
}

}  // namespace

std::string_view scope_name(SettingsScope scope) {
  switch (scope) {
    case SettingsScope::defaults: return "default";
    case SettingsScope::machine: return "machine";
    case SettingsScope::user: return "user";
  }
  return {};
}

// Goes through all(), so an invalid file is an error even for a printer that only the other file
// names.
Result<StoredSettings> PrinterSettingsStore::get(std::string_view printer_id) const {
  auto everything = all();
  if (!everything) return std::unexpected(std::move(everything.error()));
  const auto it = everything->find(printer_id);
  if (it == everything->end()) return StoredSettings{};
  return it->second;
}

Result<std::map<std::string, StoredSettings, std::less<>>> PrinterSettingsStore::all() const {
  auto machine = read_map(folders_.machine);
  if (!machine) return std::unexpected(std::move(machine.error()));
  auto user = read_map(folders_.user);
  if (!user) return std::unexpected(std::move(user.error()));
  std::map<std::string, StoredSettings, std::less<>> out;
  // The user's entries must come second: for an id in both files, the assignment replaces the
  // settings and the scope together.
  for (const auto& [id, settings] : *machine) out[id] = {settings, SettingsScope::machine};
  for (const auto& [id, settings] : *user) out[id] = {settings, SettingsScope::user};
  return out;
}

Result<SavedSettings> PrinterSettingsStore::set(std::string_view printer_id, const PrinterSettings& settings) const {
  if (auto valid = check_printer_id(printer_id); !valid) return std::unexpected(std::move(valid.error()));
  // Both files are read before either is written, so an invalid one ends the call with nothing
  // changed on disk.
  auto machine = read_map(folders_.machine);
  if (!machine) return std::unexpected(std::move(machine.error()));
  auto user = read_map(folders_.user);
  if (!user) return std::unexpected(std::move(user.error()));

  // Noted before put() can erase the entry from the map, because the fallback below needs to know
  // what the file on disk still names.
  const bool machine_names_it = machine->contains(printer_id);
  put(*machine, printer_id, settings, false);
  auto written = write_map(folders_.machine, *machine, platform::Readers::everyone);
  if (written) {
    // The user's own entry would stand over the machine-wide one from now on.
    if (user->erase(std::string(printer_id)) != 0) {
      if (auto cleaned = write_map(folders_.user, *user, platform::Readers::owner); !cleaned)
        return fail("the settings were saved for every user, but this user's own older settings remain: " +
                    cleaned.error().text);
    }
    return SavedSettings{.scope = SettingsScope::machine, .machine_failure = std::nullopt};
  }

  // The machine-wide file still holds what it held before; a reset must stand over its entry.
  put(*user, printer_id, settings, machine_names_it);
  if (auto kept = write_map(folders_.user, *user, platform::Readers::owner); !kept)
    return fail("the settings could not be saved: " + written.error().text + "; " + kept.error().text);
  // This still counts as success; machine_failure tells the caller why the settings went to the
  // user's file.
  return SavedSettings{.scope = SettingsScope::user, .machine_failure = written.error().text};
}

SettingsFolders system_settings_folders(platform::Platform& platform, std::string_view app_name,
                                        std::string_view app_identifier) {
  SettingsFolders folders;
  if (const auto dir = platform.environment_variable("LUMENVALE_MACHINE_SETTINGS_DIR");
      dir && platform::text_path(*dir).is_absolute())
    folders.machine = platform::text_path(*dir);
  else if (auto shared = platform::machine_data_dir(app_name))
    folders.machine = *shared;
  // A folder that cannot be found stays empty, which the store reads as a file without entries and
  // refuses to write to.
  if (auto data = platform::user_data_dir()) folders.user = *data / platform::text_path(app_identifier);
  return folders;
}

}  // namespace lv::printing
