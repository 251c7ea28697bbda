/*
 * Keeps named JSON objects in memory for the page and carries them to and from files below one
 * folder. A load puts a store into the map; the operations of the table then work on that copy,
 * and changes reach the disk through save or the write at exit. initialize has to come first: it
 * moves older files, sets the folder and decides whether calls go through a worker or run in
 * place. The map has no lock, so once there is a worker, calls have to come through start_call
 * rather than call.
 */
#include "webview/plugins/store/store_plugin.hpp"

#include <algorithm>
#include <iostream>

#include "base/text.hpp"
#include "base/json_input.hpp"
#include "platform/files.hpp"
#include "platform/platform.hpp"
#include "webview/data_folder.hpp"
#include "webview/plugins/store/store_name.hpp"

namespace lv::webview::store {

namespace {

namespace fs = std::filesystem;

// What a line on stderr begins with: the application's name as its command is spelled.
std::string stderr_name(std::string_view app_name) { return text::ascii_lower(app_name); }

// Both sides are lowered, so an entry whose spelling differs from the list in ASCII case alone
// still counts as no store and stays where it is.
bool is_no_store(const fs::path& entry) {
  const std::string name = text::ascii_lower(platform::path_text(entry));
  return std::any_of(non_store_entries.begin(), non_store_entries.end(),
                     [&](std::string_view web) { return name == text::ascii_lower(web); });
}

}  // namespace

// Works in two steps: the files are gathered in a folder with the suffix .moving, which is then
// renamed to the stores' folder in one go. An entry already at the final name ends it at once,
// even a dangling link, because symlink_status looks at the link itself.
void move_earlier_stores(const PluginContext& context) {
  const fs::path& data_dir = context.data_dir;
  std::error_code ec;
  const fs::path stores = data_dir / stores_entry;
  if (fs::exists(fs::symlink_status(stores, ec)) || !fs::is_directory(data_dir, ec)) return;
  const fs::path moving = data_dir / (std::string(stores_entry) + ".moving");
  // A .moving folder left by an interrupted run is no error: create_directory then returns false
  // and leaves ec clear, so what it holds stays and the rest joins it.
  fs::create_directory(moving, ec);
  if (ec) return;
  // The names are collected before anything is renamed, since changing a folder while iterating
  // over it leaves open which entries the iterator still shows.
  std::vector<fs::path> earlier;
  for (const fs::directory_entry& entry : fs::directory_iterator(data_dir, ec)) {
    const fs::path name = entry.path().filename();
    // A link was never a store file of ours: it stays where it is.
    if (name == moving.filename() || is_no_store(name) || entry.is_symlink(ec)) continue;
    earlier.push_back(name);
  }
  // A folder that cannot be listed gives no entries and sets ec; going on would take the empty
  // list for a finished move.
  if (ec) return;
  bool all_moved = true;
  for (const fs::path& name : earlier) {
    fs::rename(data_dir / name, moving / name, ec);
    if (ec) {
      all_moved = false;
      std::cerr << stderr_name(context.app_name) << ": store " << platform::path_text(name) << " stays in "
                << platform::path_text(data_dir) << ": " << platform::os_error_text(ec.value()) << '\n';
    }
  }
  if (all_moved) fs::rename(moving, stores, ec);
}

Result<void> StorePlugin::initialize(const PluginContext& context) {
  // Has to run before the folder is created below: the move does nothing once the stores' folder
  // exists.
  move_earlier_stores(context);
  folder_ = context.data_dir / stores_entry;
  app_name_ = stderr_name(context.app_name);
  // Found now rather than when the window closes, where the pages' settings would be lost unseen.
  std::error_code made;
  std::filesystem::create_directories(folder_, made);
  if (made) return fail("cannot make the folder " + platform::path_text(folder_) + ": " + platform::os_error_text(made.value()));
  if (context.post_to_main) worker_ = std::make_unique<CommandWorker>(context.post_to_main);
  return {};
}

// A missing file is the defaults; a file that is not one JSON object (nested no deeper than
// anything a page can hand in), or larger than the bound, is an error, and the file is left as it
// is so nothing is lost.
Result<Json> StorePlugin::read_store(const Store& store) const {
  const std::string shown = platform::path_text(folder_ / store.file);
  auto text = platform::read_file_below(folder_, store.file, max_store_bytes);
  if (!text) return fail("cannot read store file " + shown + ": " + text.error().text);
  // Two layers: the outer result holds a read error, the inner optional is empty when there is no
  // file. An empty file is not a missing one; its text goes to the parser.
  if (!*text) return store.defaults;
  auto values = parse_json(**text);
  if (!values || !values->is_object()) return fail("store file " + shown + " is corrupt");
  return std::move(*values);
}

// Compact, so the file's size follows the values' own, whatever their depth.
Result<void> StorePlugin::write_store(const Store& store) const {
  // With the replace handler, bytes that are not valid UTF-8 are written as U+FFFD; the default
  // handler would throw and the store would not be saved at all.
  const std::string text = store.values.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Written, it could never be read again: the file keeps what it held.
  if (text.size() > max_store_bytes)
    return fail("store " + store.name + " is larger than " + std::to_string(max_store_bytes / (1024 * 1024)) +
                " MiB: not written");
  if (auto written = platform::replace_file_below(folder_, store.file, text); !written)
    return fail("cannot write store file " + platform::path_text(folder_ / store.file) + ": " + written.error().text);
  return {};
}

Reply StorePlugin::load(const std::string& name, const Json& args) {
  auto file = store_path(name);
  if (!file) return reject(std::move(file.error().text));
  // An open store wins over its file: values not yet saved are kept, and defaults passed this time
  // are ignored without even a type check. The reply is the name of the first load, which may be
  // spelled differently from this one.
  if (const auto open = stores_.find(*file); open != stores_.end()) return Json(open->second.name);
  Store store{.name = name, .file = *file, .defaults = Json::object(), .values = {}};
  if (const auto it = args.find("defaults"); it != args.end() && !it->is_null()) {
    if (!it->is_object()) return reject("store defaults must be a JSON object");
    store.defaults = *it;
  }
  platform::remove_leftovers_below(folder_, store.file);
  auto values = read_store(store);
  if (!values) return reject(std::move(values.error().text));
  store.values = std::move(*values);
  // Entered only after a good read, so a store whose file is corrupt does not become open, and
  // neither save nor the exit write can replace that file.
  stores_.emplace(*file, std::move(store));
  return Json(name);
}

// The pointer leads into the map's own node. It stays valid while other stores are loaded, because
// std::map does not move its elements on insertion.
Result<StorePlugin::Store*> StorePlugin::open_store(const Json& args) {
  auto name = string_argument(args, "path");
  if (!name) return std::unexpected(std::move(name.error()));
  auto file = store_path(*name);
  if (!file) return std::unexpected(std::move(file.error()));
  const auto it = stores_.find(*file);
  if (it == stores_.end()) return fail("store `" + quote_prefix(*name) + "` is not loaded");
  return &it->second;
}

namespace {

// The operations that read or change one entry take its `key`.
template <class KeyOperation>
Reply with_key(const Json& args, KeyOperation operation) {
  auto key = string_argument(args, "key");
  if (!key) return reject(std::move(key.error().text));
  return operation(*key);
}

// The operations that list the store, each entry as `item` shows it.
template <class Item>
Reply listing(const Json& values, Item item) {
  // For {"a":1,"b":2} keys gives ["a","b"], values gives [1,2] and entries gives
  // [["a",1],["b",2]]; an empty store gives an empty array.
  Json list = Json::array();
  for (const auto& [key, value] : values.items()) list.push_back(item(key, value));
  return list;
}

}  // namespace

// Built on the first call and shared afterwards. The lambdas capture nothing, which lets them
// convert to the plain function pointers of Operation; what they need comes in as parameters.
const std::map<std::string_view, StorePlugin::Operation, std::less<>>& StorePlugin::operations() {
  static const std::map<std::string_view, Operation, std::less<>> table{
      {"set", [](StorePlugin&, Store& store, const Json& args) {
         return with_key(args, [&](const std::string& key) -> Reply {
           const auto value = args.find("value");
           // A call without a value stores null, and the key then exists: has answers true.
           store.values[key] = value == args.end() ? Json(nullptr) : *value;
           return Json(nullptr);
         });
       }},
      {"get", [](StorePlugin&, Store& store, const Json& args) {
         return with_key(args, [&](const std::string& key) -> Reply {
           const auto it = store.values.find(key);
           // Null stands both for a key that is absent and for one that holds null; has tells them
           // apart.
           return it == store.values.end() ? Json(nullptr) : *it;
         });
       }},
      {"has", [](StorePlugin&, Store& store, const Json& args) {
         return with_key(args, [&](const std::string& key) -> Reply { return Json(store.values.contains(key)); });
       }},
      {"delete", [](StorePlugin&, Store& store, const Json& args) {
         return with_key(args, [&](const std::string& key) -> Reply { return Json(store.values.erase(key) > 0); });
       }},
      {"clear", [](StorePlugin&, Store& store, const Json&) -> Reply {
         // An empty object, not null: the file must hold an object for read_store to accept it
         // again.
         store.values = Json::object();
         return Json(nullptr);
       }},
      {"reset", [](StorePlugin&, Store& store, const Json&) -> Reply {
         // A copy, so later changes to the values leave the defaults intact for the next reset.
         store.values = store.defaults;
         return Json(nullptr);
       }},
      {"keys", [](StorePlugin&, Store& store, const Json&) {
         return listing(store.values, [](const std::string& key, const Json&) { return Json(key); });
       }},
      {"values", [](StorePlugin&, Store& store, const Json&) {
         return listing(store.values, [](const std::string&, const Json& value) { return value; });
       }},
      {"entries", [](StorePlugin&, Store& store, const Json&) {
         return listing(store.values, [](const std::string& key, const Json& value) { return Json::array({key, value}); });
       }},
      {"length", [](StorePlugin&, Store& store, const Json&) -> Reply { return Json(store.values.size()); }},
      {"reload", [](StorePlugin& plugin, Store& store, const Json&) -> Reply {
         // Read in full before the values are replaced: a failed read leaves the store as it was.
         // A good one discards unsaved changes, and with no file the defaults come back.
         auto fresh = plugin.read_store(store);
         if (!fresh) return reject(std::move(fresh.error().text));
         store.values = std::move(*fresh);
         return Json(nullptr);
       }},
      {"save", [](StorePlugin& plugin, Store& store, const Json&) -> Reply {
         platform::remove_leftovers_below(plugin.folder_, store.file);
         if (auto written = plugin.write_store(store); !written) return reject(std::move(written.error().text));
         return Json(nullptr);
       }},
  };
  return table;
}

Reply StorePlugin::call(std::string_view operation, const Json& args) {
  // These two come before the table because they must also work when the store is not open.
  if (operation == "load" || operation == "get_store") {
    auto name = string_argument(args, "path");
    if (!name) return reject(std::move(name.error().text));
    if (operation == "load") return load(*name, args);
    auto store = open_store(args);
    // A store that is not open is an ordinary answer here, null rather than a rejection; a name
    // that store_path refuses gives null too.
    return store ? Json((*store)->name) : Json(nullptr);
  }
  const auto found = operations().find(operation);
  if (found == operations().end()) return reject("store operation `" + quote_prefix(operation) + "` not found");
  auto store = open_store(args);
  if (!store) return reject(std::move(store.error().text));
  return found->second(*this, **store, args);
}

void StorePlugin::start_call(std::string_view operation, const Json& args, std::function<void(Reply)> done) {
  if (!worker_) {
    done(call(operation, args));
    return;
  }
  // The operation is copied into a string because the view may end with the caller, while the task
  // runs later. The task also holds this, so the plugin has to outlive it.
  worker_->submit([this, operation = std::string(operation), args] { return call(operation, args); }, std::move(done));
}

void StorePlugin::write_all() const {
  // Stores are written whether or not they changed, as no record of changes is kept.
  for (const auto& [file, store] : stores_) {
    platform::remove_leftovers_below(folder_, file);
    if (auto written = write_store(store); !written)
      std::cerr << app_name_ << ": store " << store.name << " not saved: " << written.error().text << '\n';
  }
}

bool StorePlugin::on_exit(std::chrono::steady_clock::time_point deadline) {
  // Without a worker the write happens here and the deadline is not consulted.
  if (!worker_) {
    write_all();
    return true;
  }
  worker_->submit(
      [this] {
        write_all();
        return Reply(Json(nullptr));
      },
      [](const Reply&) {});
  if (worker_->finish(deadline)) return true;
  std::cerr << app_name_ << ": the stores were still being written when the app had to end" << std::endl;
  return false;
}

}  // namespace lv::webview::store
