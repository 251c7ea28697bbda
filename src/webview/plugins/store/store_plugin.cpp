#include "webview/plugins/store/store_plugin.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/files.hpp"
#include "platform/platform.hpp"
#include "webview/plugins/store/store_name.hpp"

namespace lv::webview::store {

namespace {

Reply reject(std::string message) { return Reply(std::unexpect, std::move(message)); }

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
  Json& values = (*store)->values;

  if (operation == "set" || operation == "get" || operation == "has" || operation == "delete") {
    auto key = string_arg(args, "key");
    if (!key) return reject(std::move(key.error().text));
    if (operation == "set") {
      const auto value = args.find("value");
      values[*key] = value == args.end() ? Json(nullptr) : *value;
      return Json(nullptr);
    }
    const auto it = values.find(*key);
    if (operation == "get") return it == values.end() ? Json(nullptr) : *it;
    if (operation == "has") return Json(it != values.end());
    if (it == values.end()) return Json(false);
    values.erase(it);
    return Json(true);
  }
  if (operation == "clear") {
    values = Json::object();
    return Json(nullptr);
  }
  if (operation == "reset") {
    values = (*store)->defaults;
    return Json(nullptr);
  }
  if (operation == "keys" || operation == "values" || operation == "entries") {
    Json list = Json::array();
    for (const auto& [key, value] : values.items()) {
      if (operation == "keys") list.push_back(key);
      else if (operation == "values") list.push_back(value);
      else list.push_back(Json::array({key, value}));
    }
    return list;
  }
  if (operation == "length") return Json(values.size());
  if (operation == "reload") {
    auto fresh = read_store((*store)->file, (*store)->defaults);
    if (!fresh) return reject(std::move(fresh.error().text));
    values = std::move(*fresh);
    return Json(nullptr);
  }
  if (operation == "save") {
    if (auto written = write_store((*store)->file, values); !written) return reject(std::move(written.error().text));
    return Json(nullptr);
  }
  return reject("store operation `" + std::string(operation) + "` not found");
}

void StorePlugin::on_exit() {
  for (const auto& [file, store] : stores_) {
    if (auto written = write_store(file, store.values); !written)
      std::cerr << "lumenvale: store " << store.name << " not saved: " << written.error().text << '\n';
  }
}

}  // namespace lv::webview::store
