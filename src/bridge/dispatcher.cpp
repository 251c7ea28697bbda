#include "bridge/dispatcher.hpp"

#include "bridge/printer_settings_commands.hpp"
#include "printing/print_html.hpp"

namespace lv::bridge {

namespace {

// The one form of a rejection for arguments that do not decode: command, key, decoder's error.
std::string argument_error(std::string_view command, std::string_view key, std::string_view error) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(error);
}

Result<const Json*> argument(const Json& args, const char* key) {
  if (!args.is_object()) return fail("command arguments must be a JSON object");
  const auto it = args.find(key);
  if (it == args.end()) return fail(std::string("command is missing required key `") + key + "`");
  return &*it;
}

}  // namespace

Dispatcher::Dispatcher(platform::Platform& platform, LogoRasterizer rasterize_logo,
                       printing::PrinterSettingsStore settings)
    : platform_(platform), rasterize_logo_(std::move(rasterize_logo)), settings_(std::move(settings)) {}

std::optional<Reply> Dispatcher::dispatch(std::string_view command, const Json& args, const AppHandle& app) const {
  if (command == "lv_app_info") return Reply(to_json(app_info(app, platform_)));

  if (command == "lv_list_printers") {
    // The paper width is the technician's setting; the listing never fails, so a settings file that
    // cannot be read leaves the default width.
    const auto settings = settings_.all();
    Json list = Json::array();
    for (PrinterInfo& printer : list_printers(platform_)) {
      if (settings)
        if (const auto it = settings->find(printer.id); it != settings->end()) printer.width_mm = it->second.settings.width_mm;
      list.push_back(to_json(printer));
    }
    return Reply(std::move(list));
  }

  if (command == "lv_print_html") {
    auto value = argument(args, "request");
    if (!value) return Reply(std::unexpect, argument_error(command, "request", value.error().text));
    auto request = decode_print_request(**value);
    if (!request) return Reply(std::unexpect, argument_error(command, "request", request.error().text));
    return Reply(to_json(printing::print_html(*request, platform_, settings_)));
  }

  if (command == "lv_get_printer_settings") return get_printer_settings(args, settings_);
  if (command == "lv_set_printer_settings") return set_printer_settings(args, settings_);
  if (command == "lv_preview_receipt") return preview_receipt(args);

  if (command == "lv_rasterize_receipt_logo") {
    auto value = argument(args, "url");
    if (!value) return Reply(std::unexpect, argument_error(command, "url", value.error().text));
    if (!(*value)->is_string())
      return Reply(std::unexpect, argument_error(command, "url", "invalid type: expected a string"));
    auto raster = rasterize_logo_((*value)->get_ref<const std::string&>());
    if (!raster) return Reply(std::unexpect, std::move(raster.error()));
    return Reply(Json(std::move(*raster)));
  }

  return std::nullopt;
}

bool Dispatcher::operator()(std::string_view command, const Json& args, const AppHandle& app,
                            const Responder& responder) const {
  std::optional<Reply> reply = dispatch(command, args, app);
  if (!reply) return false;
  if (*reply)
    responder.resolve(std::move(**reply));
  else
    responder.reject(std::move(reply->error()));
  return true;
}

}  // namespace lv::bridge
