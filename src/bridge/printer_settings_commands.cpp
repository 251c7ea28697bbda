/*
 * Answers the commands that read and change the printer settings and preview a receipt's text.
 * Each body checks its arguments before it works and turns a failure into a Reply holding the
 * error's text. Reading and changing build their answers with the same record function, so a set
 * replies in the shape of a get with two keys more. No state is kept here: the settings live in
 * the store passed with each call.
 */
#include "bridge/printer_settings_commands.hpp"

#include <algorithm>
#include <cstdio>

#include "base/json_input.hpp"
#include "base/text.hpp"
#include "bridge/call_arguments.hpp"
#include "printing/printer_class.hpp"
#include "printing/receipt_preview.hpp"

namespace lv::bridge {

namespace {

using printing::CharacterSet;

// Pads to at least four hex digits: the euro sign gives U+20AC, while a code point above FFFF
// keeps its fifth digit, as in U+1F600.
std::string code_point_text(char32_t code_point) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code_point));
  return buffer;
}

Json set_names(const std::vector<CharacterSet>& sets) {
  Json names = Json::array();
  for (CharacterSet set : sets) names.push_back(printing::character_set_name(set));
  return names;
}

}  // namespace

// The settings' keys are laid flat beside printer_id, so a new settings key must not share a name
// with the keys written around them. The route is worked out from the id and the chosen route at
// each call, so the record explains the route as it would be decided now.
Json printer_settings_record(std::string_view printer_id, const printing::StoredSettings& stored) {
  Json j = Json::object();
  j["printer_id"] = printer_id;
  const Json settings = to_json(stored.settings);
  for (const auto& [key, value] : settings.items()) j[key] = value;
  j["scope"] = printing::scope_name(stored.scope);
  const printing::RouteDecision route = printing::explain_route(printer_id, stored.settings.route);
  j["printer_class"] = printing::printer_class_name(route.printer_class);
  j["route_reason"] = route.reason;
  return j;
}

Reply get_printer_settings(const Json& args, const printing::PrinterSettingsStore& store) {
  if (!args.is_object()) return Reply(std::unexpect, "command arguments must be a JSON object");
  auto all = store.all();
  if (!all) return Reply(std::unexpect, all.error().text);
  Json records = Json::array();
  if (!args.contains("printer_ids")) {
    for (const auto& [id, stored] : *all) records.push_back(printer_settings_record(id, stored));
    return Reply(std::move(records));
  }
  // The unchecked double dereference counts on the two tests above: args is an object and holds
  // the key.
  const Json& ids = **argument(args, "printer_ids");
  if (!ids.is_array() || !std::ranges::all_of(ids, [](const Json& id) { return id.is_string(); }))
    return Reply(std::unexpect, "`printer_ids` must be an array of strings");
  // One record for each id asked, in the order asked and with repeats kept; an id the store lacks
  // gets the default settings. A caller that asks for one id can therefore read element 0, as
  // lvctl does.
  for (const Json& id : ids) {
    const std::string& printer_id = id.get_ref<const std::string&>();
    const auto it = all->find(printer_id);
    records.push_back(printer_settings_record(printer_id, it == all->end() ? printing::StoredSettings{} : it->second));
  }
  return Reply(std::move(records));
}

Reply set_printer_settings(const Json& args, const printing::PrinterSettingsStore& store) {
  auto id = string_argument(args, "printer_id");
  if (!id) return Reply(std::unexpect, id.error().text);
  auto value = argument(args, "settings");
  if (!value) return Reply(std::unexpect, value.error().text);
  auto settings = printing::printer_settings_from_json(**value);
  if (!settings) return Reply(std::unexpect, "invalid settings: " + settings.error().text);
  // Tested before the store is touched, so a refusal changes nothing. The preview printer's other
  // settings can be set as long as the route stays automatic.
  if (*id == printing::preview_printer_id && settings->route != printing::RouteChoice::automatic)
    return Reply(std::unexpect, "the preview printer always opens the document on screen; its route cannot be set");
  auto saved = store.set(*id, *settings);
  if (!saved) return Reply(std::unexpect, saved.error().text);
  // Read back instead of echoed, so the record shows what the store now yields. Its "scope" tells
  // where the settings are read from, "saved_to" where this write went.
  auto stored = store.get(*id);
  if (!stored) return Reply(std::unexpect, stored.error().text);
  Json record = printer_settings_record(*id, *stored);
  record["saved_to"] = printing::scope_name(saved->scope);
  record["machine_failure"] = saved->machine_failure ? Json(*saved->machine_failure) : Json(nullptr);
  return Reply(std::move(record));
}

Reply preview_receipt(const Json& args) {
  auto text = string_argument(args, "text");
  if (!text) return Reply(std::unexpect, text.error().text);
  auto name = string_argument(args, "charset");
  if (!name) return Reply(std::unexpect, name.error().text);
  const auto set = printing::character_set_named(*name);
  if (!set) return Reply(std::unexpect, "unknown character set `" + quote_prefix(*name) + "`");
  const printing::ReceiptPreview preview = printing::preview_receipt(*text, *set);
  Json unprintable = Json::array();
  for (const auto& c : preview.unprintable) {
    std::string character;
    text::append_utf8(character, c.code_point);
    unprintable.push_back(Json{{"character", character},
                               {"code_point", code_point_text(c.code_point)},
                               {"count", c.count},
                               {"sets", set_names(c.holding_sets)}});
  }
  Json j = Json::object();
  j["printed"] = preview.printed;
  j["replaced"] = preview.replaced;
  j["non_ascii"] = preview.non_ascii;
  j["unprintable"] = std::move(unprintable);
  j["sets_holding_all"] = set_names(preview.sets_holding_all);
  return Reply(std::move(j));
}

}  // namespace lv::bridge
