#pragma once
// Key-value stores for the pages: each store is one JSON object in a file under the stores' folder
// (inside the application's data folder, apart from the web engine's data), loaded on request,
// changed in memory, written on "save" and at exit.
//
// In the app every operation runs on the plugin's own worker, one at a time in the order of the
// calls, so reading or writing a large file never holds up the window; at exit the stores are
// written after every operation already called.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "webview/command_worker.hpp"
#include "webview/plugin.hpp"

namespace lv::webview::store {

// The largest store file that is read or written. A page keeps settings and small records in a
// store; a file larger than this is not one of ours (a damaged disk, a file put in its place), and
// reading it whole would hold up the app and take its memory.
inline constexpr std::size_t max_store_bytes = 64 * 1024 * 1024;

class StorePlugin final : public Plugin {
 public:
  std::string_view name() const override { return "store"; }
  // Takes the stores' folder inside the data folder; stores of earlier versions, which lay in the
  // data folder itself, are moved into it first.
  Result<void> initialize(const PluginContext& context) override;
  // Runs the operation in place, on the caller's thread.
  Reply call(std::string_view operation, const Json& args) override;
  // On the worker, when the context gave a way back to the main thread; else in place.
  void start_call(std::string_view operation, const Json& args, std::function<void(Reply)> done) override;
  // Writes every open store once the operations already called have run; one that cannot be
  // written is skipped and reported on stderr.
  bool on_exit(std::chrono::steady_clock::time_point deadline) override;


 private:
  struct Store {
    std::string name;  // as the page first named it
    std::filesystem::path file;  // relative to the stores' folder
    Json defaults;
    Json values;
  };
  // An operation on a store the page has loaded, by name.
  using Operation = Reply (*)(StorePlugin& plugin, Store& store, const Json& args);
  static const std::map<std::string_view, Operation, std::less<>>& operations();

  Reply load(const std::string& name, const Json& args);
  Result<Store*> open_store(const Json& args);
  Result<Json> read_store(const Store& store) const;
  Result<void> write_store(const Store& store) const;
  void write_all() const;

  std::filesystem::path folder_;
  std::string app_name_;  // begins the lines written to stderr
  // Keyed by file, so two spellings of one name ("a/b", "a\\b") share one store. Only the worker
  // touches them once it runs.
  std::map<std::filesystem::path, Store> stores_;
  std::unique_ptr<CommandWorker> worker_;
};

// Moves what earlier versions kept in the data folder itself (everything but the web engines' data)
// into the stores' folder, which comes into being only once all of it is there; an interrupted move
// goes on at the next start.
void move_earlier_stores(const PluginContext& context);

}  // namespace lv::webview::store
