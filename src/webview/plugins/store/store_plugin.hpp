#pragma once
// Key-value stores for the pages: each store is one JSON object in a file under the application's
// data folder, loaded on request, changed in memory, written on "save" and at exit.
#include <filesystem>
#include <map>
#include <string>

#include "webview/plugin.hpp"

namespace lv::webview::store {

class StorePlugin final : public Plugin {
 public:
  std::string_view name() const override { return "store"; }
  Result<void> initialize(const PluginContext& context) override;
  Reply call(std::string_view operation, const Json& args) override;
  // Writes every open store; one that cannot be written is skipped and reported on stderr.
  void on_exit() override;

  struct Store {
    std::string name;  // as the page first named it
    std::filesystem::path file;
    Json defaults;
    Json values;
  };

 private:
  Reply load(const std::string& name, const Json& args);
  Result<Store*> open_store(const Json& args);

  std::filesystem::path folder_;
  // Keyed by file, so two spellings of one name ("a/b", "a\\b") share one store.
  std::map<std::filesystem::path, Store> stores_;
};

}  // namespace lv::webview::store
