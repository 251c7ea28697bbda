// A store file as the store plugin finds it on disk: it loads exactly when it is one JSON object
// within the nesting bound, and what loads is saved and reloaded unchanged.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/json_input.hpp"
#include "fuzz_check.hpp"
#include "webview/data_folder.hpp"
#include "webview/plugins/store/store_plugin.hpp"

namespace {

namespace fs = std::filesystem;
using namespace lv;

// The app's data folder, in memory where the machine has a tmpfs (a save flushes its file to the
// disk); removed when the run ends.
struct DataFolder {
  fs::path path = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                  ("lv-fuzz-store-" + std::to_string(::getpid()));
  DataFolder() = default;
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;
  ~DataFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const Json store{{"path", "till.json"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const DataFolder data_folder;
  const webview::PluginContext context{.data_dir = data_folder.path};
  const fs::path folder = data_folder.path / webview::stores_entry;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fs::remove_all(data_folder.path);
  fs::create_directories(folder);
  std::ofstream(folder / "till.json", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  webview::store::StorePlugin plugin;
  LV_FUZZ_CHECK(plugin.initialize(context).has_value());
  const Reply loaded = plugin.call("load", store);
  const Result<Json> parsed = parse_json(bytes);
  LV_FUZZ_CHECK(loaded.has_value() == (parsed && parsed->is_object()));
  if (!loaded) return 0;

  const Reply entries = plugin.call("entries", store);
  LV_FUZZ_CHECK(entries && entries->size() == parsed->size());
  for (const Json& entry : *entries) LV_FUZZ_CHECK((*parsed)[entry[0].get<std::string>()] == entry[1]);

  LV_FUZZ_CHECK(plugin.call("save", store).has_value());
  webview::store::StorePlugin again;
  LV_FUZZ_CHECK(again.initialize(context).has_value());
  LV_FUZZ_CHECK(again.call("load", store).has_value());
  const Reply reloaded = again.call("entries", store);
  LV_FUZZ_CHECK(reloaded && *reloaded == *entries);
  return 0;
}
