#include "webview/plugins/store/store_plugin.hpp"

#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "platform/files.hpp"
#include "platform/platform.hpp"
#include "webview/plugins/store/store_name.hpp"

namespace lv::webview::store {

namespace {

Result<std::string> string_arg(const Json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return fail(std::string("missing string argument `") + key + "`");
  return it->get<std::string>();
}

// A missing file is an empty store; a file that is not one JSON object is an error, and the
// file is left as it is so nothing the user had is lost.
Result<Json> read_store(const std::filesystem::path& file, const Json& defaults) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) return defaults;
    return fail("cannot read store file " + platform::path_text(file));
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string text = std::move(buffer).str();
  Json values = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (values.is_discarded() || !values.is_object()) return fail("store file " + platform::path_text(file) + " is corrupt");
  return values;
}

Result<void> write_store(const std::filesystem::path& file, const Json& values) {
  auto written = platform::replace_file(file, values.dump(2, ' ', false, Json::error_handler_t::replace));
  if (!written) return fail("cannot write store file " + platform::path_text(file) + ": " + written.error().text);
  return {};
}

// An operation on one loaded store, named by the call's "path".
using StoreOperation = std::function<Reply(StorePlugin::Store& store, const Json& args)>;

// An operation on the value under the call's "key".
StoreOperation keyed(std::function<Reply(Json& values, const std::string& key, const Json& args)> operation) {
  return [operation = std::move(operation)](StorePlugin::Store& store, const Json& args) -> Reply {
    auto key = string_arg(args, "key");
    if (!key) return reject(std::move(key.error().text));
    return operation(store.values, *key, args);
  };
}

// Lists the store's entries, each as `entry` makes it.
StoreOperation listing(Json (*entry)(const std::string& key, const Json& value)) {
  return [entry](StorePlugin::Store& store, const Json&) -> Reply {
    Json list = Json::array();
    for (const auto& [key, value] : store.values.items()) list.push_back(entry(key, value));
    return list;
  };
}

const std::map<std::string, StoreOperation, std::less<>>& store_operations() {
  static const std::map<std::string, StoreOperation, std::less<>> operations{
      {"set", keyed([](Json& values, const std::string& key, const Json& args) -> Reply {
         const auto value = args.find("value");
         values[key] = value == args.end() ? Json(nullptr) : *value;
         return Json(nullptr);
       })},
      {"get", keyed([](Json& values, const std::string& key, const Json&) -> Reply {
         const auto it = values.find(key);
         return it == values.end() ? Json(nullptr) : *it;
       })},
      {"has", keyed([](Json& values, const std::string& key, const Json&) -> Reply { return Json(values.contains(key)); })},
      {"delete", keyed([](Json& values, const std::string& key, const Json&) -> Reply {
         const auto it = values.find(key);
         if (it == values.end()) return Json(false);
         values.erase(it);
         return Json(true);
       })},
      {"clear",
       [](StorePlugin::Store& store, const Json&) -> Reply {
         store.values = Json::object();
         return Json(nullptr);
       }},
      {"reset",
       [](StorePlugin::Store& store, const Json&) -> Reply {
         store.values = store.defaults;
         return Json(nullptr);
       }},
      {"keys", listing([](const std::string& key, const Json&) { return Json(key); })},
      {"values", listing([](const std::string&, const Json& value) { return value; })},
      {"entries", listing([](const std::string& key, const Json& value) { return Json::array({key, value}); })},
      {"length", [](StorePlugin::Store& store, const Json&) -> Reply { return Json(store.values.size()); }},
      {"reload",
       [](StorePlugin::Store& store, const Json&) -> Reply {
         auto fresh = read_store(store.file, store.defaults);
         if (!fresh) return reject(std::move(fresh.error().text));
         store.values = std::move(*fresh);
         return Json(nullptr);
       }},
      {"save",
       [](StorePlugin::Store& store, const Json&) -> Reply {
         if (auto written = write_store(store.file, store.values); !written)
           return reject(std::move(written.error().text));
         return Json(nullptr);
       }},
  };
  return operations;
}

}  // namespace

Result<void> StorePlugin::initialize(const PluginContext& context) {
  folder_ = context.data_dir;
  return {};
}

Reply StorePlugin::load(const std::string& name, const Json& args) {
  auto file = store_file(folder_, name);
  if (!file) return reject(std::move(file.error().text));
  if (const auto open = stores_.find(*file); open != stores_.end()) return Json(open->second.name);
  Json defaults = Json::object();
  if (const auto it = args.find("defaults"); it != args.end() && !it->is_null()) {
    if (!it->is_object()) return reject("store defaults must be a JSON object");
    defaults = *it;
  }
  auto values = read_store(*file, defaults);
  if (!values) return reject(std::move(values.error().text));
  stores_.emplace(*file, Store{.name = name, .file = *file, .defaults = std::move(defaults), .values = std::move(*values)});
  return Json(name);
}

Result<StorePlugin::Store*> StorePlugin::open_store(const Json& args) {
  auto name = string_arg(args, "path");
  if (!name) return std::unexpected(std::move(name.error()));
  auto file = store_file(folder_, *name);
  if (!file) return std::unexpected(std::move(file.error()));
  const auto it = stores_.find(*file);
  if (it == stores_.end()) return fail("store `" + *name + "` is not loaded");
  return &it->second;
}

Reply StorePlugin::call(std::string_view operation, const Json& args) {
  if (operation == "load" || operation == "get_store") {
    auto name = string_arg(args, "path");
    if (!name) return reject(std::move(name.error().text));
    if (operation == "load") return load(*name, args);
    auto store = open_store(args);
    return store ? Json((*store)->name) : Json(nullptr);
  }

  auto store = open_store(args);
  if (!store) return reject(std::move(store.error().text));
  const auto& operations = store_operations();
  const auto it = operations.find(operation);
  if (it == operations.end()) return reject("store operation `" + std::string(operation) + "` not found");
  return it->second(**store, args);
}

void StorePlugin::on_exit() {
  for (const auto& [file, store] : stores_) {
    if (auto written = write_store(file, store.values); !written)
      std::cerr << "lumenvale: store " << store.name << " not saved: " << written.error().text << '\n';
  }
}

}  // namespace lv::webview::store
